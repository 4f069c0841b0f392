// A tiny HTTP/1.0 server on 127.0.0.1 (port chosen by the system) that serves canned answers by
// path, for tests of downloads. Nothing here ever leaves the loopback interface.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

// What one path answers with. Status, body and content type go out only in Normal mode:
// NeverAnswer sends no bytes, and Endless sends a fixed 200 header of its own.
struct HttpAnswer {
    enum Mode {
        Normal,
        NeverAnswer,
        Endless
    };
    int status = 200;
    std::string body;
    Mode mode = Normal;
    std::string contentType = "application/zip";
};

// An accept thread runs Serve and gives each connection its own thread in Answer, so a stalled or
// endless answer does not hold up other requests. Tests call Set and Requests from their own
// thread; mutex_ guards the two maps these share with Answer.
class LoopbackHttpServer {
public:
    LoopbackHttpServer()
    {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_ < 0)
            throw std::runtime_error("socket");
        int one = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one, for
        // Base.
        addr.sin_port = 0;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listen_, 16) != 0) {
            // The destructor does not run when the constructor throws, so the socket is closed
            // here.
            close(listen_);
            throw std::runtime_error("bind/listen");
        }
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the socket listens and port_ is set.
        thread_ = std::thread([this] { Serve(); });
    }

    ~LoopbackHttpServer()
    {
        // The order matters: once the accept thread is joined, clients_ can no longer grow and is
        // walked without a lock. Each loop that waits on stop_ ends within its poll or sleep
        // interval.
        stop_ = true;
        thread_.join();
        for (std::thread& t : clients_)
            t.join();
        close(listen_);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Set(const std::string& path, HttpAnswer answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path] = std::move(answer);
    }

    int Requests(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A path nobody asked for reads as 0.
        return hits_[path];
    }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 50 ms limit lets the loop look at stop_ even when no client connects.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            clients_.emplace_back([this, fd] { Answer(fd); });
        }
    }

    void Answer(int fd)
    {
        std::string request;
        char buffer[1024];
        // Reads up to the blank line that ends the headers; a request body is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const size_t start = request.find(' ');
        const size_t end = request.find(' ', start + 1);
        // For "GET /a.zip HTTP/1.0" start is 3 and end is 10, so 6 characters from index 4 give
        // "/a.zip".
        const std::string path =
            start == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);

        HttpAnswer answer;
        // Stays for a path without an entry, which gets a 404 with an empty body.
        answer.status = 404;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted before anything is sent, unknown paths included, so a client holding its
            // answer is already in the count.
            ++hits_[path];
            auto it = answers_.find(path);
            if (it != answers_.end())
                answer = it->second;
        }

        if (answer.mode == HttpAnswer::NeverAnswer) {
            while (!stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (answer.mode == HttpAnswer::Endless) {
            // No Content-Length, so the client cannot tell that the body has no end.
            SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n\r\n");
            const std::string chunk(64 * 1024, 'x');
            while (!stop_ && SendAll(fd, chunk)) {
            }
        } else {
            const std::string head = "HTTP/1.0 " + std::to_string(answer.status) +
                                     (answer.status == 200 ? " OK" : " Error") +
                                     "\r\nContent-Type: " + answer.contentType +
                                     "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                     "\r\nConnection: close\r\n\r\n";
            SendAll(fd, head);
            SendAll(fd, answer.body);
        }
        close(fd);
    }

    static bool SendAll(int fd, const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part: after 40000 of 65536 bytes the next call offers the
            // remaining 25536. MSG_NOSIGNAL turns a client that hung up into an error return
            // instead of a SIGPIPE that would end the test process.
            const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> clients_;
    std::mutex mutex_;
    std::map<std::string, HttpAnswer> answers_;
    std::map<std::string, int> hits_;
};

}  // namespace uitest
