// The opening of a resource file.
#include "report/resource_opening.h"

#include "report/fault.h"

namespace cavalith {

// Turns the outcome of a single Open call into a raised fault or a message, so a normal return
// means reader is open.
void OpenResourceFile(ResourceFiles& resources, LineReader& reader, const std::string& name,
                      ErrorCode not_found, MessageSink& sink) {
  const OpenedResource opened = resources.Open(reader, name);
  if (!opened.Opened) {
    // A UTF-16 file gives error 42 whatever not_found the caller passed.
    Raise(opened.Utf16 ? ErrorCode::kUtf16TextFile : not_found,
          FileFaultPlace(opened.FaultFile, FailureReason(opened.Reason)));
  }
  if (!opened.InstalledPath.empty()) sink.ReportInfo(InfoCode::kUsing, opened.InstalledPath);
}

}  // namespace cavalith
