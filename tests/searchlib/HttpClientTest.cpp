// libCurl under the Transport seam, against a real socket in the test's own
// network namespace: a failure keeps libcurl's reason, a cancelled request
// never completes and frees its connection, and posted tasks wait for a poll.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "common/net/TcpListener.h"
#include "searchlib/HttpClient.h"

namespace searchlib {
namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SEARCHLIB_NO_PRIVATE_NET")) {
            GTEST_SKIP() << "needs a private network namespace (run as root)";
        }
    }
    // Polls until done or the limit passes.
    void pollFor(HttpClient& client, const bool& done, std::chrono::milliseconds limit) {
        std::vector<bool> unused;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done && std::chrono::steady_clock::now() < end) client.poll({}, unused, 20ms);
    }
};

// A listening socket that accepts nothing (its backlog takes the connection),
// on a port of the test's own network namespace.
struct SilentListener {
    static constexpr std::uint16_t port = 8080;
    std::string error;
    int fd = common::net::openTcpListener({{127, 0, 0, 1}, port}, 8, error);
    ~SilentListener() { ::close(fd); }
};

TEST_F(HttpClientTest, AFailedRequestCompletesWithLibcurlsReason) {
    HttpClient client(4, 1, 4);
    ASSERT_EQ(client.setupError(), "");
    bool done = false;
    HttpResponse got;
    HttpRequest request;
    request.url = "http://127.0.0.1:1/onvif/device_service";  // nothing listens on port 1
    request.timeout = 2000ms;
    request.done = [&](HttpResponse response) {
        got = std::move(response);
        done = true;
    };
    client.start(std::move(request));
    EXPECT_FALSE(done);  // never from inside start()
    pollFor(client, done, 3s);
    ASSERT_TRUE(done);
    EXPECT_FALSE(got.answered);
    EXPECT_NE(got.error.find("onnect"), std::string::npos) << got.error;
}

TEST_F(HttpClientTest, ACancelledRequestNeverCompletesAndHoldsNoConnection) {
    SilentListener listener;
    ASSERT_GE(listener.fd, 0) << listener.error;
    HttpClient client(4, 1, 4);
    bool done = false;
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(listener.port) + "/onvif/device_service";
    request.timeout = 5000ms;
    request.done = [&](HttpResponse) { done = true; };
    const auto id = client.start(std::move(request));
    pollFor(client, done, 200ms);  // connected, waiting for an answer
    ASSERT_FALSE(done);
    client.cancel(id);
    EXPECT_EQ(client.inFlight(), 0u);
    // The connection is closed: accepting it now reads end-of-file at once.
    const int accepted = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    char byte[4096];
    ssize_t read = 0;
    while ((read = ::recv(accepted, byte, sizeof byte, 0)) > 0) {
    }
    EXPECT_EQ(read, 0);
    ::close(accepted);
    pollFor(client, done, 300ms);
    EXPECT_FALSE(done);
}

TEST_F(HttpClientTest, PostedTasksRunFromThePollInOrder) {
    HttpClient client(4, 1, 4);
    std::vector<int> ran;
    client.post([&] {
        ran.push_back(1);
        client.post([&] { ran.push_back(3); });  // from a task: the next poll
    });
    client.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    std::vector<bool> unused;
    const auto before = std::chrono::steady_clock::now();
    client.poll({}, unused, 5s);  // a posted task does not wait
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    client.poll({}, unused, 0ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace searchlib
