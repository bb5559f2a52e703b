/*
 * Maps a device record to the Setup dialog's fields and back, writing only fields changed since
 * opening, plus user name and password whenever earlier writes succeed.
 */
#include "finder/setup/SetupRecord.h"

#include "common/Decimal.h"
#include "common/text/Utf8.h"
#include "finder/model/UnreadValues.h"

namespace finder::setup {

namespace {

std::string portText(std::int32_t port) {
    // A value isPortNumber rejects shows as blank, so writeForm leaves that port untouched unless
    // the user types one.
    return model::isPortNumber(port) ? std::to_string(port) : std::string();
}

}  // namespace

SetupForm formFromRecord(const kovra::RecordFields& record) {
    SetupForm form;
    // Untouched, a repaired name stays equal to atOpen, so writeForm never writes the repair over
    // the record's own bytes.
    form.deviceName = common::text::repairUtf8(kovra::fieldText(record.deviceName));
    form.deviceLocation = common::text::repairUtf8(kovra::fieldText(record.deviceLocation));
    form.httpPort = portText(record.httpPort);
    form.rtspPort = portText(record.rtspPort);
    form.ip = record.ip;
    form.mask = record.subnetMask;
    form.gateway = record.gateway;
    form.dns1 = record.dns1;
    form.dns2 = record.dns2;
    return form;
}

bool writeForm(kovra::RecordFields& record, const SetupForm& form, const SetupForm& atOpen,
               const Codeset& codeset) {
    if (form.ip != atOpen.ip) record.ip = form.ip;
    if (form.mask != atOpen.mask) record.subnetMask = form.mask;
    if (form.gateway != atOpen.gateway) record.gateway = form.gateway;
    if (form.dns1 != atOpen.dns1) record.dns1 = form.dns1;
    if (form.dns2 != atOpen.dns2) record.dns2 = form.dns2;
    if (form.httpPort != atOpen.httpPort) record.httpPort = common::leadingDecimal(form.httpPort);
    if (form.rtspPort != atOpen.rtspPort) record.rtspPort = common::leadingDecimal(form.rtspPort);
    using kovra::TextFit;
    // A name or location that does not fit ends with false, leaving addresses and ports already
    // written.
    if (form.deviceName != atOpen.deviceName &&
        kovra::writeText(record.deviceName, form.deviceName) != TextFit::Fits)
        return false;
    if (form.deviceLocation != atOpen.deviceLocation &&
        kovra::writeText(record.deviceLocation, form.deviceLocation) != TextFit::Fits)
        return false;
    // Both credentials are encoded before either is written, so an unencodable password leaves the
    // user name unwritten too.
    const auto user = codeset.encode(form.userName);
    const auto password = codeset.encode(form.password);
    if (!user || !password) return false;
    if (kovra::writeText(record.userName, *user) != TextFit::Fits) return false;
    return kovra::writeText(record.password, *password) == TextFit::Fits;
}

}  // namespace finder::setup
