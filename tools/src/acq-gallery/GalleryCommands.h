#pragma once
// Commands of acq-gallery. Each drawing lives in its own source file of the tool
// and registers itself with a file-scope ACQ_GALLERY_COMMAND, so the windows of
// the acquisition program add pictures without touching a shared table.

#include <QString>
#include <QStringList>

namespace AcqGallery {

// Draws one window or pane off screen into `out`; `args` are the arguments after
// OUT.png. Returns the process exit status (0 on success), messages on stderr.
using DrawFn = int (*)(const QString& out, const QStringList& args);

struct CommandRegistrar {
    CommandRegistrar(const char* name, const char* help, DrawFn draw);
};

} // namespace AcqGallery

#define ACQ_GALLERY_CONCAT2(a, b) a##b
#define ACQ_GALLERY_CONCAT(a, b) ACQ_GALLERY_CONCAT2(a, b)
#define ACQ_GALLERY_COMMAND(name, help, fn)                                                                  \
    static const ::AcqGallery::CommandRegistrar ACQ_GALLERY_CONCAT(acqGalleryCommand, __LINE__)(name, help,  \
                                                                                                fn)
