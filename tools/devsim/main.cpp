// devsim: a simulator of first- and second-family devices for the scanner.

#include <iostream>

#include "tools/devsim/EventLoop.h"
#include "tools/devsim/Options.h"

int main(int argc, char** argv) {
    devsim::Options options;
    if (const int code = devsim::parseOptions(argc, argv, options, std::cout, std::cerr); code >= 0)
        return code;
    if (options.list) return devsim::printList(options, std::cout, std::cerr);

    std::vector<devsim::SimDevice> devices;
    std::string error;
    if (!devsim::makeFleet(options.fleet, devices, error)) {
        std::cerr << "devsim: " << error << '\n';
        return devsim::kExitUsage;
    }
    devsim::Simulator simulator(options.simulator, std::move(devices));
    return devsim::runEventLoop(simulator, options, std::cerr);
}
