#pragma once
// What the Setup dialog tells its owner when it closes: the main dialog then
// searches again, so the list shows the devices as they now are.

namespace finder::setup {

class CStatusCallBack2 {
public:
    virtual ~CStatusCallBack2() = default;
    virtual void StatusCallBack() {}
};

}  // namespace finder::setup
