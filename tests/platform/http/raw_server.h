#pragma once
// In-process loopback servers for transport details the stand-in server cannot show: the raw
// request bytes (header spelling), TLS with a throw-away certificate, and a listener whose accept
// queue is full, so that new connections hang before they are established.

#include <QtCore/QByteArray>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarn::test {

// Answers every request with `reply` once the request head (and Content-Length body) is in (an
// empty reply: never answers; `closeUnanswered`: closes the connection instead, as a server
// that acted on the request and went before its answer).
class RawHttpServer {
 public:
  explicit RawHttpServer(QTcpServer* server, QByteArray reply, bool closeUnanswered = false)
      : server_(server), reply_(std::move(reply)) {
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this, closeUnanswered] {
      while (QTcpSocket* s = server_->nextPendingConnection()) {
        auto* state = new Connection;
        connections_.push_back(state);
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, state] {
          std::erase(connections_, state);
          delete state;
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, state, closeUnanswered] {
          QByteArray& buffer = state->buffer;
          buffer += s->readAll();
          const qsizetype end = buffer.indexOf("\r\n\r\n");
          if (end < 0) return;
          qsizetype length = 0;
          for (const QByteArray& line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
          if (buffer.size() < end + 4 + length) return;
          requests_.append(std::exchange(buffer, {}));
          state->carriedARequest = true;
          if (closeUnanswered)
            s->disconnectFromHost();
          else
            s->write(reply_);
        });
      }
    });
    server_->listen(QHostAddress::LocalHost);
  }
  quint16 port() const { return server_->serverPort(); }
  const QList<QByteArray>& requests() const { return requests_; }
  ~RawHttpServer() {
    server_.reset();  // its sockets may still say they disconnected, while the list is whole
    for (Connection* c : connections_) delete c;
  }
  // Connections the far end has not let go of.
  int openConnections() const { return int(connections_.size()); }
  // Of those, the ones a request came in on. A client may keep a connection it opened for a
  // request withdrawn before it was written, for its next request; that one carried nothing.
  int openConnectionsThatCarriedARequest() const {
    return int(std::count_if(connections_.begin(), connections_.end(),
                             [](const Connection* c) { return c->carriedARequest; }));
  }

 private:
  std::unique_ptr<QTcpServer> server_;
  // Each connection's own bytes so far: two connections' requests never mix.
  struct Connection {
    QByteArray buffer;
    bool carriedARequest = false;
  };
  QByteArray reply_;
  std::vector<Connection*> connections_;
  QList<QByteArray> requests_;
};

// A self-signed certificate for "localhost" / 127.0.0.1 with its key, made with libcrypto.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;

  static TestCertificate make() {
    EVP_PKEY* pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600 * 24);
    X509_set_pubkey(x, pkey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (const char* ext : {"subjectAltName", "basicConstraints"}) {
      const char* value = std::string_view(ext) == "subjectAltName" ? "DNS:localhost,IP:127.0.0.1" : "critical,CA:TRUE";
      X509_EXTENSION* e = X509V3_EXT_conf(nullptr, &ctx, const_cast<char*>(ext), const_cast<char*>(value));
      X509_add_ext(x, e, -1);
      X509_EXTENSION_free(e);
    }
    X509_sign(x, pkey, EVP_sha256());
    auto pem = [](auto write) {
      BIO* bio = BIO_new(BIO_s_mem());
      write(bio);
      char* data = nullptr;
      const long n = BIO_get_mem_data(bio, &data);
      QByteArray out(data, n);
      BIO_free(bio);
      return out;
    };
    TestCertificate t;
    t.certificate = QSslCertificate(pem([&](BIO* b) { PEM_write_bio_X509(b, x); }));
    t.key = QSslKey(pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr); }),
                    QSsl::Ec);
    X509_free(x);
    EVP_PKEY_free(pkey);
    return t;
  }

  QSslServer* newServer() const {
    auto* server = new QSslServer;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    return server;
  }
};

// A listening socket whose accept queue is full: the kernel drops further SYNs, so a client's
// connect neither succeeds nor fails until it gives up.
class FullBacklogListener {
 public:
  FullBacklogListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Fill the queue (a backlog of 0 still admits one); a few more in case the kernel rounds up.
    for (int i = 0; i < 4; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(c);
    }
  }
  ~FullBacklogListener() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
  }
  quint16 port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
  std::vector<int> fillers_;
};

}  // namespace tarn::test
