// devsim: a simulator of first- and second-family devices for the scanner,
// and of ONVIF cameras for the finder.

#include <signal.h>
#include <sys/resource.h>

#include <iostream>
#include <optional>

#include "onvif/Security.h"
#include "tools/devsim/Options.h"
#include "tools/devsim/onvif/OnvifSimulator.h"
#include "tools/devsim/runtime/EventLoop.h"
#include "tools/devsim/runtime/OnvifRuntime.h"

int main(int argc, char** argv) {
    devsim::Options options;
    if (const int code = devsim::parseOptions(argc, argv, options, std::cout, std::cerr); code >= 0)
        return code;
    if (options.list) return devsim::printList(options, std::cout, std::cerr);

    std::vector<devsim::SimDevice> devices;
    std::vector<devsim::onvif::OnvifDevice> onvifDevices;
    std::string error;
    if (!devsim::makeFleet(options.fleet, devices, error) ||
        !devsim::onvif::makeOnvifFleet(options.onvifFleet, options.fleet.seed, options.fleet.subnet,
                                       devices, onvifDevices, error)) {
        std::cerr << "devsim: " << error << '\n';
        return devsim::kExitUsage;
    }

    // The ONVIF threads must not take the signals the event loop waits for:
    // block them before any thread starts, so that every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    // Every open connection to a camera is a descriptor: take what the hard
    // limit allows, so that a thousand clients' connections fit.
    if (rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // A client that hangs up mid-answer must not end the process.
    ::signal(SIGPIPE, SIG_IGN);

    const std::size_t onvifCount = onvifDevices.size();
    devsim::onvif::OnvifSimulatorOptions onvifOptions;
    onvifOptions.discoveryDelayMs = options.discoveryDelayMs;
    onvifOptions.rebootMs = options.simulator.rebootMs;
    onvifOptions.seed = options.fleet.seed;
    // Digest nonces are keyed with this: fresh per run, so that none can be forged.
    onvifOptions.digestSecret = onvif::base64Encode(onvif::randomBytes(16));
    devsim::onvif::OnvifSimulator onvifSimulator(onvifOptions, std::move(onvifDevices));
    std::optional<devsim::runtime::OnvifRuntime> onvifRuntime;
    if (onvifCount > 0 || !options.listeners.empty()) {
        devsim::runtime::OnvifRuntimeOptions runtimeOptions;
        runtimeOptions.interfaceName = options.interfaceName;
        runtimeOptions.logPath = options.logPath;
        runtimeOptions.verbose = options.verbose;
        runtimeOptions.sharedMac = options.sharedMac;
        runtimeOptions.logRefused = options.logRefused;
        runtimeOptions.answerMinMs = options.answerMinMs;
        runtimeOptions.answerMaxMs = options.answerMaxMs;
        runtimeOptions.seed = options.fleet.seed;
        for (const std::string& listener : options.listeners) {
            common::Ipv4 address{};
            int port = 0;
            devsim::parseHostPort(listener, address, port);
            runtimeOptions.listeners.emplace_back(address, port);
        }
        onvifRuntime.emplace(onvifSimulator, runtimeOptions, std::cerr);
        if (!onvifRuntime->start()) return devsim::kExitFailure;
        std::cerr << "devsim: " << onvifCount << " ONVIF devices, "
                  << (options.interfaceName.empty()
                          ? std::string("no addresses added (no --interface)")
                          : "addresses on " + options.interfaceName +
                                (onvifRuntime->macPerCamera() ? ", each camera with its own MAC"
                                                              : ""))
                  << '\n';
    }

    devsim::Simulator simulator(options.simulator, std::move(devices));
    const int code = devsim::runtime::runEventLoop(simulator, options, std::cerr);
    if (onvifRuntime) {
        onvifRuntime->stop();
        std::cerr << "devsim: " << onvifRuntime->summary() << '\n';
    }
    return code;
}
