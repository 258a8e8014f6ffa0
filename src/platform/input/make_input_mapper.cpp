/*
 * Compares the backend's name exactly, capitals included, and logs the mapper chosen. A name
 * without a mapper of its own, "wlroots" among them, ends in the one that writes nothing, so
 * mapper is set on each path before its name is read.
 */
#include "platform/input/make_input_mapper.h"

#include "platform/input/gnome_input_mapper.h"
#include "platform/input/input_log.h"
#include "platform/input/kde_input_mapper.h"
#include "platform/input/null_input_mapper.h"
#include "platform/input/x11_input_mapper.h"

std::unique_ptr<InputMapper> makeInputMapper(const QString& displayBackend)
{
    std::unique_ptr<InputMapper> mapper;
    // GNOME keeps the mapping itself on Xorg too, and would undo a matrix of ours.
    if (displayBackend == QLatin1String("mutter"))
        mapper = std::make_unique<GnomeInputMapper>();
    else if (displayBackend == QLatin1String("kde"))
        mapper = std::make_unique<KdeInputMapper>();
    else if (displayBackend == QLatin1String("x11"))
        mapper = std::make_unique<X11InputMapper>();
    else
        mapper = std::make_unique<NullInputMapper>();
    qCInfo(lcInput, "input mapper: %s", qPrintable(mapper->name()));
    return mapper;
}
