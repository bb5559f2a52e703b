#pragma once
// Between a device record and the Setup dialog's fields: what the fields show
// when the dialog opens, and how validated fields are written back.

#include "finder/setup/Codeset.h"
#include "finder/setup/SetupValidation.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::setup {

/// The fields as the dialog opens on this record: name and location decoded
/// from UTF-8, ports as "%d" (blank when the record holds no port number),
/// the five addresses; user name and password empty.
SetupForm formFromRecord(const kovra::RecordFields& record);

/// Writes into the record the fields that differ from atOpen (what they held
/// when the dialog opened), in this order: IP address, subnet mask, gateway,
/// primary and secondary DNS, HTTP and RTSP port (atoi), device name and
/// location (UTF-8); then user name and password (in codeset), always.
/// Every other field keeps the record's bytes exactly: the library changes
/// only the fields whose bytes differ from what its search returned, so a
/// name it could not show as UTF-8, or a value it could not read, goes back
/// untouched. False, with the record partly written, only for fields that
/// validate() would have refused; callers validate first.
bool writeForm(kovra::RecordFields& record, const SetupForm& form, const SetupForm& atOpen,
               const Codeset& codeset);

}  // namespace finder::setup
