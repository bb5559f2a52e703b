#pragma once
// Between a device record and the Setup dialog's fields: what the fields show
// when the dialog opens, and how validated fields are written back.

#include "finder/setup/Codeset.h"
#include "finder/setup/SetupValidation.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::setup {

/// The fields as the dialog opens on this record: name and location decoded
/// from UTF-8, ports as "%d", the five addresses; user name and password empty.
SetupForm formFromRecord(const kovra::RecordFields& record);

/// Writes validated fields into the record in this order: IP address, subnet
/// mask, gateway, primary and secondary DNS, HTTP and RTSP port (atoi),
/// device name and location (UTF-8), user name and password (in codeset).
/// False, with the record partly written, only for fields that validate()
/// would have refused; callers validate first.
bool writeForm(kovra::RecordFields& record, const SetupForm& form, const Codeset& codeset);

}  // namespace finder::setup
