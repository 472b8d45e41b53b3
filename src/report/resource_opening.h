// The opening of a resource file as every stage that reads one reports it.
#ifndef CAVALITH_REPORT_RESOURCE_OPENING_H_
#define CAVALITH_REPORT_RESOURCE_OPENING_H_

#include <string>

#include "base/resource_files.h"
#include "base/text_files.h"
#include "report/message_codes.h"
#include "report/message_sink.h"

namespace cavalith {

// Opens the resource file name into reader where the run finds it (ResourceFiles::Open). Raises
// error 42 for a UTF-16 file and not_found when there is none; tells the sink information 14
// ("Using") when the file is the installed one.
void OpenResourceFile(ResourceFiles& resources, LineReader& reader, const std::string& name,
                      ErrorCode not_found, MessageSink& sink);

}  // namespace cavalith

#endif  // CAVALITH_REPORT_RESOURCE_OPENING_H_
