// The internet check behind the map: one HTTP GET ("My Session", no cache, no
// redirects) to the check's server (the platform's setting), sent through the
// system's proxy settings. It answers true when a status line comes back,
// false on a network error or when no answer came within 3 s. It never
// blocks: the answer comes later on the object's (GUI) thread. A start while
// a check runs waits for that check's answer instead of sending another.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

class CInternetTest : public QObject {
    Q_OBJECT
public:
    // The whole check: connecting (through a proxy too) and the reply.
    static constexpr int kDeadlineMs = 3000;
    using Answer = std::function<void(bool connected)>;

    explicit CInternetTest(QObject* parent = nullptr);
    ~CInternetTest() override;

    // Starts a check, or joins the running one; answer is called once.
    void Start(Answer answer);
    bool IsRunning() const { return m_reply != nullptr; }

private:
    void Finish(bool connected);

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    QTimer m_deadline;
    std::vector<Answer> m_waiting;
};
