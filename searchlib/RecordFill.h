#pragma once
// From what a search learnt about each device to the records it returns.
//
// The MAC comes from the device itself where it can (the interface that
// carries the address it answered at, else its MacAddress scope), else from
// this machine's neighbour table. A neighbour-table MAC that several devices
// share is not any one device's own (they sit behind a bridge or a router,
// or share one link as simulated cameras do): those devices get
// 00-00-00-00-00-00, as a device with no MAC does, so that no setup can ever
// be aimed at one of them by that MAC.

#include <map>
#include <vector>

#include "searchlib/FoundDevice.h"

namespace searchlib {

/// The record a device shows in the list, as complete as the device allowed.
DeviceRecord toRecord(const FoundDevice& device);

/// The address a device's record shows: where it answered, else its first candidate.
common::Ipv4 recordAddress(const FoundDevice& device);

/// Sets each device's MAC (and whether it is the device's own) and record,
/// and returns the records in the same order.
std::vector<DeviceRecord> fillRecords(std::vector<FoundDevice>& devices,
                                      const std::map<common::Ipv4, common::Mac>& neighbours);

}  // namespace searchlib
