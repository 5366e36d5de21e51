#include "kxUserAction.h"

namespace kx {

namespace {

// Everything runs on the user-interface thread; nested actions form a stack
// along the C++ stack, so the innermost is the one whose handler runs now.
UserAction *g_current = nullptr;
// The action whose next inner action joins it.
UserAction *g_lender = nullptr;
StandingNotices *g_lent = nullptr;

QHash<long, quint64> &obstaclesGone() {
    static QHash<long, quint64> gone;
    return gone;
}

// How often a frame went out since the start: the obstacle of every notice
// known by its text (a refused setting, a failing target) was gone then.
quint64 g_framesWent = 0;

// Notices known by their text get numbers of their own, below every error number.
long noticeNumber(const QString &text) {
    static QHash<QString, long> numbers;
    const auto it = numbers.constFind(text);
    if (it != numbers.cend())
        return *it;
    const long number = -1 - long(numbers.size());
    numbers.insert(text, number);
    return number;
}

} // namespace

bool StandingNotices::firstNotice(long number) {
    // Notices known by their text have numbers below 0.
    return firstSince(number, obstaclesGone().value(number) + (number < 0 ? g_framesWent : 0));
}

bool StandingNotices::firstSince(long number, quint64 gone) {
    const auto given = m_given.constFind(number);
    if (given != m_given.cend() && *given == gone)
        return false;
    m_given.insert(number, gone);
    return true;
}

UserAction::UserAction() : m_outer(g_current), m_notices(g_lent ? g_lent : &m_own) {
    g_lender = nullptr;
    g_lent = nullptr;
    g_current = this;
}

UserAction::UserAction(StandingNotices &standing) : m_outer(g_current), m_notices(&standing) {
    g_lender = nullptr;
    g_lent = nullptr;
    g_current = this;
}

UserAction::~UserAction() {
    if (g_lender == this) {
        g_lender = nullptr;
        g_lent = nullptr;
    }
    g_current = m_outer;
}

void UserAction::lendToNext() {
    g_lender = this;
    g_lent = m_notices;
}

bool UserAction::firstNotice(long number) {
    if (!g_current)
        return true;
    return g_current->m_notices->firstNotice(number);
}

bool UserAction::firstNotice(const QString &text) {
    if (!g_current)
        return true;
    return firstNotice(noticeNumber(text));
}

bool UserAction::firstNoticeOfFrame(const QString &text) {
    if (!g_current)
        return true;
    // No frame that goes out clears it.
    return g_current->m_notices->firstSince(noticeNumber(text), 0);
}

void UserAction::obstacleGone(long number) { ++obstaclesGone()[number]; }

void UserAction::frameWent() { ++g_framesWent; }

} // namespace kx
