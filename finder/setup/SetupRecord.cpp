#include "finder/setup/SetupRecord.h"

#include "common/Decimal.h"
#include "common/text/Utf8.h"

namespace finder::setup {

SetupForm formFromRecord(const kovra::RecordFields& record) {
    SetupForm form;
    form.deviceName = common::text::repairUtf8(kovra::fieldText(record.deviceName));
    form.deviceLocation = common::text::repairUtf8(kovra::fieldText(record.deviceLocation));
    form.httpPort = std::to_string(record.httpPort);
    form.rtspPort = std::to_string(record.rtspPort);
    form.ip = record.ip;
    form.mask = record.subnetMask;
    form.gateway = record.gateway;
    form.dns1 = record.dns1;
    form.dns2 = record.dns2;
    return form;
}

bool writeForm(kovra::RecordFields& record, const SetupForm& form, const Codeset& codeset) {
    record.ip = form.ip;
    record.subnetMask = form.mask;
    record.gateway = form.gateway;
    record.dns1 = form.dns1;
    record.dns2 = form.dns2;
    record.httpPort = common::leadingDecimal(form.httpPort);
    record.rtspPort = common::leadingDecimal(form.rtspPort);
    using kovra::TextFit;
    if (kovra::writeText(record.deviceName, form.deviceName) != TextFit::Fits) return false;
    if (kovra::writeText(record.deviceLocation, form.deviceLocation) != TextFit::Fits) return false;
    const auto user = codeset.encode(form.userName);
    const auto password = codeset.encode(form.password);
    if (!user || !password) return false;
    if (kovra::writeText(record.userName, *user) != TextFit::Fits) return false;
    return kovra::writeText(record.password, *password) == TextFit::Fits;
}

}  // namespace finder::setup
