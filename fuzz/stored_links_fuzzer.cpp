// The reader of the stored links and mounting offsets ("id=value#id=value"),
// as hand-edited settings may hold them, and the writer over what it kept.
#include "core/stored_links_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StoredLinkMap edited;
    parseStoredLinks(fuzz::textOf(data, size), edited);
    StoredLinkMap written;
    parseStoredLinks(formatStoredLinks(edited), written);
    return 0;
}
