#pragma once
// The lock against a second start of the program: an advisory lock on a file,
// held through a descriptor that stays open for the program's life. The kernel
// drops it when the process ends, however it ends, so whatever a dead instance
// left in the file (nothing, half a line, the number of a process on another
// host) never refuses a start, and no file has to be deleted to take it over.
// Only a process that holds the lock now refuses.
#include <QString>
#include <memory>

namespace kxgui {

class kxInstanceLock {
public:
    enum class Outcome {
        Taken,
        HeldByRunningInstance,
        CannotLock,  // the file cannot carry the lock here: reason says why
    };
    struct Attempt {
        Outcome outcome = Outcome::CannotLock;
        std::unique_ptr<kxInstanceLock> lock;  // set when Taken
        QString reason;                        // set when CannotLock
    };

    // Takes the lock on the file at path, creating the file when it is missing.
    // A file that another user owns is no lock of this user's instances.
    static Attempt take(const QString &path);

    ~kxInstanceLock();
    kxInstanceLock(const kxInstanceLock &) = delete;
    kxInstanceLock &operator=(const kxInstanceLock &) = delete;

    QString path() const { return m_path; }

private:
    kxInstanceLock(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd;
    QString m_path;
};

} // namespace kxgui
