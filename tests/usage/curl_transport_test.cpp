/*
 * Runs the curl transport against a small HTTP server on a thread of the test, to check what is
 * sent and how the outcome is reported. The server's constructor opens a port and starts the
 * thread; the client posts to origin(), the thread stores the request and answers, and the test
 * then reads request(). An HTTP status, even 503, counts as an answer, while a refused connection
 * gives an error.
 */
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "usage/transport.h"

namespace budtick::usage {
namespace {

// A server on 127.0.0.1 that takes one request, keeps what it read and answers with `status`.
class OneRequestServer {
public:
    explicit OneRequestServer(int status)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port lets the system pick a free one, which getsockname reads back. Listening
        // starts before the thread does, so an early client waits in the queue instead of being
        // refused.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 1) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, status] { serve(status); });
    }
    // Waits for serve(), which returns after one client. A test has to connect once, or accept
    // would block and this join with it.
    ~OneRequestServer()
    {
        m_thread.join();
        ::close(m_socket);
    }
    OneRequestServer(const OneRequestServer&) = delete;
    OneRequestServer& operator=(const OneRequestServer&) = delete;

    [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Valid once the client has its answer.
    [[nodiscard]] const std::string& request() const { return m_request; }

private:
    void serve(int status)
    {
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        // Read the head, then as much body as Content-Length says.
        std::size_t bodyLength = std::string::npos;
        std::size_t headEnd = std::string::npos;
        // Until the head is complete the first condition decides and bodyLength is not used. With
        // the blank line found at 150 and a body of 13, reading goes on to 150 + 4 + 13 = 167
        // bytes.
        while (headEnd == std::string::npos || m_request.size() < headEnd + 4 + bodyLength) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            m_request.append(buffer, static_cast<std::size_t>(got));
            if (headEnd == std::string::npos && (headEnd = m_request.find("\r\n\r\n")) != std::string::npos) {
                const auto field = m_request.find("Content-Length: ");
                // 16 is the length of "Content-Length: ". A missing field gives npos, which is not
                // below headEnd, so the body counts as empty.
                bodyLength = field < headEnd ? std::stoul(m_request.substr(field + 16)) : 0;
            }
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(status)
            + " Answer\r\nContent-Type: application/json\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
              "{\"status\":1}\n";
        (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    int m_socket = -1;
    int m_port = 0;
    std::string m_request;
    std::thread m_thread;
};

CurlTransport transport() { return CurlTransport({}, CurlTransport::DEFAULT_TIMEOUT, BUDTICK_FETCH_HELPER); }

TEST(curl_transport_test, posts_json_and_reports_the_status)
{
    const std::string body = R"({"api_key":"phc_test","batch":[{"event":"timer-started"}],"sent_at":"x"})";
    for (const int status : {200, 503}) {
        OneRequestServer server(status);
        const TransportResult answer = transport().post(server.origin() + "/batch/", body);
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(*answer, status);
        const std::string& request = server.request();
        // rfind from position 0 can match just at the start, so this tests a prefix.
        EXPECT_EQ(request.rfind("POST /batch/ HTTP/1.1\r\n", 0), 0u) << request;
        EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << request;
        EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), body);
    }
}

TEST(curl_transport_test, a_refused_connection_is_no_answer)
{
    int port = 0;
    {
        // The post in this block lets the server's thread finish; leaving the block then joins it
        // and closes the port.
        OneRequestServer closed(200);  // learn a free port, then let it go
        port = std::stoi(closed.origin().substr(closed.origin().rfind(':') + 1));
        (void)transport().post(closed.origin() + "/batch/", "{}");
    }
    const TransportResult answer = transport().post("http://127.0.0.1:" + std::to_string(port) + "/batch/", "{}");
    EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace budtick::usage
