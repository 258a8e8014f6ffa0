// The EDID reader, over blocks as a monitor (or a KVM switch) may send them.
#include "fuzz_support.h"
#include "platform/display/edid_identity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<EdidIdentity> identity = parseEdidIdentity(fuzz::bytesOf(data, size));
    if (identity)
        fuzz::check(identity->vendor.size() == 3);
    return 0;
}
