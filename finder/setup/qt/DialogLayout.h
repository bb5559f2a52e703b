#pragma once
// The shared dialog pieces the finder's windows are built from: dialog units
// and the IPv4-address field.

#include "scanner/app/qt/DialogUnits.h"
#include "scanner/app/qt/Ipv4Edit.h"

namespace finder::qt {
using scanner::app::qt::DialogUnits;
using scanner::app::qt::Ipv4Edit;
}  // namespace finder::qt
