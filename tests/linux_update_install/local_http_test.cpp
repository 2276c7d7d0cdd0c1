// The loopback client of the update lease against a scripted loopback server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "common/unique_fd.h"
#include "platform/local_http.h"

namespace tarnwey::platform {
namespace {

// Accepts one connection, keeps the request it read, and answers `reply` (or nothing, after
// `silence`).
class OneAnswerServer {
 public:
  // Binds to port 0, so the kernel picks a free port, and getsockname reads it back for url(). The
  // socket is listening before the constructor returns, so a client may connect at once, even if
  // the thread has not yet reached accept.
  explicit OneAnswerServer(std::string reply, std::chrono::milliseconds silence = {})
      : reply_(std::move(reply)), silence_(silence) {
    listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_.get(), 1) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no loopback listener");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The shutdown wakes a thread still waiting in accept when no client ever came; without it the
  // join would hang. A thread in its silence is waited for until the sleep is over.
  ~OneAnswerServer() {
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }
  std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }
  // The request as received; complete once the client's call has returned.
  const std::string& request() const { return request_; }

 private:
  // The reply starts only after the last append to the request, which is why a client that has its
  // answer implies a complete request.
  void serve() {
    UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(connection.get(), buffer, sizeof(buffer));
      if (n <= 0) return;
      request_.append(buffer, static_cast<std::size_t>(n));
      const auto head_end = request_.find("\r\n\r\n");
      // The head may arrive in pieces, so the search runs again over everything received so far.
      if (head_end == std::string::npos) continue;
      const auto length_at = request_.find("Content-Length: ");
      // 16 is the length of "Content-Length: ", and stoul stops at the line's end. A request
      // without the header counts as having no body.
      const std::size_t length = length_at == std::string::npos ? 0 : std::stoul(request_.substr(length_at + 16));
      // Four bytes for the blank line, then the body: for the 20 bytes of {"version":"0.1.36"} the
      // request is complete at head_end + 24. Closing with unread input could reset the connection
      // and cost the client its reply.
      if (request_.size() >= head_end + 4 + length) break;
    }
    // Keeps the connection open without a byte, then closes it on return.
    if (silence_.count() > 0) {
      std::this_thread::sleep_for(silence_);
      return;
    }
    std::size_t sent = 0;
    while (sent < reply_.size()) {
      // The client may hang up before a long reply is out. MSG_NOSIGNAL makes that an error
      // return; otherwise SIGPIPE would end the whole test program. A send may also take only
      // part, hence the loop.
      const ssize_t n = ::send(connection.get(), reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  std::string reply_;
  std::chrono::milliseconds silence_;
  UniqueFd listener_;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// The length is taken from the body, so these replies are consistent; the cases that break off
// spell out their own text. Extra headers must each bring their line ending, since the blank line
// follows directly.
std::string http_reply(int status, std::string body, std::string extra_headers = {}) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

TEST(LocalHttp, PostsStraightToTheLoopbackEvenWithProxiesSet) {
  // Nothing is expected to listen on port 9, so a client that heeded any of these would fail. The
  // empty NO_PROXY keeps the loopback from being exempted by the environment.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) ::setenv(name, "http://127.0.0.1:9", 1);
  ::setenv("NO_PROXY", "", 1);
  OneAnswerServer server(http_reply(200, R"({"ready":false})"));
  LocalPost post;
  post.url = server.url("/api/desktop-update/prepare");
  // The trailing semicolon is curl's notation for a header sent with an empty value; with a colon
  // and nothing after it, curl would leave the header out.
  post.headers = {"X-Tarnwey-Request: 1", "X-Tarnwey-Desktop-Token;", "Content-Type: application/json"};
  post.body = R"({"version":"0.1.36"})";
  post.read_body = true;
  const auto answer = make_local_http_client()->post(post);
  // Cleared before the first ASSERT, which could leave the function with the proxies still set.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy", "NO_PROXY"}) ::unsetenv(name);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"ready":false})");
  const std::string& request = server.request();
  EXPECT_TRUE(request.starts_with("POST /api/desktop-update/prepare HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nX-Tarnwey-Request: 1\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nX-Tarnwey-Desktop-Token:\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_TRUE(request.ends_with("\r\n\r\n{\"version\":\"0.1.36\"}"));
}

TEST(LocalHttp, AnswersAsReceivedWithinItsBounds) {
  struct Case {
    std::string name;
    std::string reply;
    bool read_body;
    std::optional<long> status;  // none: the request fails
  };
  // Whether the body is read decides several pairs: with it unread, the status alone is the
  // answer, so a long body or one that stops after 2 of its 100 bytes still yields 409. When read,
  // 65,536 bytes pass and 65,537 fail. The head must be complete in either case, and an interim
  // 100 is not taken for the final status.
  const std::vector<Case> cases{
      {"a redirect is not followed", http_reply(307, "{}", "Location: /elsewhere\r\n"), true, 307},
      {"64 KiB of body", http_reply(200, std::string(64 * 1024, ' ')), true, 200},
      {"a longer body", http_reply(200, std::string(64 * 1024 + 1, ' ')), true, std::nullopt},
      {"a long body unread", http_reply(409, std::string(200 * 1024, ' ')), false, 409},
      {"no HTTP", "nonsense\r\n\r\n", false, std::nullopt},
      {"a body that breaks off, unread", "HTTP/1.1 409 X\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{}", false, 409},
      {"a body that breaks off, read", "HTTP/1.1 200 X\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{}", true, std::nullopt},
      {"a head that breaks off", "HTTP/1.1 409 X\r\nContent-Length: 100\r\n", false, std::nullopt},
      {"an interim answer before the final one", "HTTP/1.1 100 Continue\r\n\r\n" + http_reply(409, "{}"), false, 409},
  };
  for (const auto& c : cases) {
    // A new server for each case, as each accepts a single connection.
    OneAnswerServer server(c.reply);
    LocalPost post;
    post.url = server.url("/api/desktop-update/commit");
    post.read_body = c.read_body;
    const auto answer = make_local_http_client()->post(post);
    EXPECT_EQ(answer.has_value(), c.status.has_value()) << c.name;
    if (answer && c.status) {
      EXPECT_EQ(answer->status, *c.status) << c.name;
    }
  }
}

TEST(LocalHttp, GivesUpAtItsTimeLimit) {
  // The silence is five times the client's limit of 300 ms. The server's destructor waits it out,
  // so the test lasts about 1.5 seconds even when the client gives up on time.
  OneAnswerServer server("", std::chrono::milliseconds(1500));
  LocalPost post;
  post.url = server.url("/api/desktop-update/prepare");
  post.total_limit = std::chrono::milliseconds(300);
  EXPECT_FALSE(make_local_http_client()->post(post).has_value());
}

}  // namespace
}  // namespace tarnwey::platform
