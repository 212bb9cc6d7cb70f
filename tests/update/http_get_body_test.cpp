#include <gtest/gtest.h>

#include <chrono>

#include "test_server.h"
#include "update/update.h"

namespace pictorb {
namespace {

using test::TestServer;
using Clock = std::chrono::steady_clock;

const std::string kHeaders = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
const std::string kUserAgent = "Corvalen Pictorb 2.2";

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(HttpGetBody, SendsTheExactRequest) {
    struct Case {
        const char* label;
        std::string userAgent;
        std::string sentAgent;
    };
    const Case cases[] = {
        {"own agent", kUserAgent, kUserAgent},
        {"default agent", "", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestServer server({kHeaders + "221"});
        EXPECT_EQ(HttpGetBody(server.Url(), c.userAgent), "221");
        EXPECT_EQ(server.Request(),
                  "GET /files/pictorb.dat HTTP/1.0\r\n"
                  "Host: 127.0.0.1\r\n"
                  "Accept: */*\r\n"
                  "User-Agent: " +
                      c.sentAgent +
                      "\r\n"
                      "Connection: close\r\n"
                      "\r\n");
    }
}

TEST(HttpGetBody, ReadsTheVersionFromTheBody) {
    struct Case {
        std::string response;
        std::string text;
        UpdateVerdict verdict;
    };
    const Case cases[] = {
        {kHeaders + "221", "221", UpdateVerdict::NewerVersion},
        {kHeaders + "220", "220", UpdateVerdict::NoNewerVersion},
        {kHeaders + "219", "219", UpdateVerdict::NoNewerVersion},
        {kHeaders + "2210", "221", UpdateVerdict::NewerVersion},
        {kHeaders + " 221 ", "221", UpdateVerdict::NewerVersion},
        {kHeaders + "230\r\n\r\nnotes", "230", UpdateVerdict::NewerVersion},
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n221", "", UpdateVerdict::Failure},
        {"HTTP/1.0 404 Not Found\r\n\r\n<html>gone</html>", "", UpdateVerdict::Failure},
        // Error pages whose text starts with a number are no version either.
        {"HTTP/1.1 404 Not Found\r\n\r\n404 page not found", "", UpdateVerdict::Failure},
        {"HTTP/1.1 503 Service Unavailable\r\n\r\n503 Service Unavailable", "",
         UpdateVerdict::Failure},
        {"HTTP/1.1 308 Permanent Redirect\r\nLocation: /x\r\n\r\n308 Permanent Redirect", "",
         UpdateVerdict::Failure},
        {"", "", UpdateVerdict::Failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.response));
        TestServer server({c.response});
        const std::string text = HttpGetBody(server.Url(), kUserAgent);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(JudgeUpdate(text, 220), c.verdict);
    }
}

TEST(HttpGetBody, JoinsAnAnswerSplitOverSeveralReads) {
    TestServer server({"HTTP/1.0 200 OK\r\nContent-", "Type: text/plain\r\n\r", "\n2", "21\r\n"});
    EXPECT_EQ(HttpGetBody(server.Url(), kUserAgent), "221");
}

TEST(HttpGetBody, DropsUserPartAndQueryAndUsesThePort) {
    TestServer server({kHeaders + "221"});
    const std::string url = "http://someone:secret@127.0.0.1:" + std::to_string(server.Port()) +
                            "/files/pictorb.dat?lang=en";
    EXPECT_EQ(HttpGetBody(url, kUserAgent), "221");
    const std::string request = server.Request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /files/pictorb.dat HTTP/1.0");
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1\r\n"), std::string::npos);
}

TEST(HttpGetBody, AnAnswerCutOffByTheDeadlineIsAFailure) {
    // The server sends "2" of "221" and then nothing: that is not version 2.
    TestServer server({kHeaders + "2"}, TestServer::Mode::KeepOpen);
    EXPECT_EQ(HttpGetBody(server.Url(), kUserAgent, 300), "");
    // The same answer ended by the server's close is whole.
    TestServer closing({kHeaders + "2"});
    EXPECT_EQ(HttpGetBody(closing.Url(), kUserAgent, 300), "2");
}

TEST(HttpGetBody, FailsAtOnceWithoutAServer) {
    struct Case {
        const char* label;
        std::string url;
    };
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x"},
        {"empty", ""},
        {"no host", "http:///files/pictorb.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(HttpGetBody(c.url, kUserAgent), "");
        EXPECT_LT(SecondsSince(start), 1.0);
    }
}

TEST(HttpGetBody, UnknownHostFailsWithinTheOpenLimit) {
    // .invalid never resolves; without a network the lookup fails at once, and a name server
    // that does not answer is cut off by the open limit.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(HttpGetBody("http://update.corvalen.invalid/files/pictorb.dat", kUserAgent), "");
    EXPECT_LT(SecondsSince(start), kUpdateOpenTimeoutMs / 1000.0 + 1.0);
}

TEST(HttpGetBody, GivesUpAfterTenSecondsWithoutAnswer) {
    TestServer server({}, TestServer::Mode::Silent);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(HttpGetBody(server.Url(), kUserAgent), "");
    const double seconds = SecondsSince(start);
    EXPECT_GE(seconds, 9.9);
    EXPECT_LT(seconds, 11.5);
}

}  // namespace
}  // namespace pictorb
