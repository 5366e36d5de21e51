#pragma once
// One thing the user asked for: a click, a key, a run of a command list or of
// a command log. What it sends may meet the same obstacle frame after frame
// (a port that is not open); such a notice is shown once per action, not once
// per frame. The handler of the click or key marks its whole length with a
// scoped UserAction. Actions nest: one that starts while another waits (a
// click during a run) gives its own notices. Outside any action every call
// counts as an action of its own.
//
// What acts on its own, again and again (an instrument that hands a value on
// every reading), keeps StandingNotices: its actions give a notice once, and
// again only after the obstacle was gone (a port opened) and came back.
#include <QHash>
#include <QString>

namespace kx {

class StandingNotices {
public:
    // True when the notice with this number has not been given since its
    // obstacle was last gone; it counts as given from now.
    bool firstNotice(long number);

private:
    friend class UserAction;
    // The notice with this number has not been given since its obstacle was
    // gone for the gone-th time; it counts as given from now.
    bool firstSince(long number, quint64 gone);

    QHash<long, quint64> m_given;  // number -> how often its obstacle had gone then
};

class UserAction {
public:
    UserAction();
    // An action whose notices count in notices that outlive it.
    explicit UserAction(StandingNotices &standing);
    ~UserAction();
    UserAction(const UserAction &) = delete;
    UserAction &operator=(const UserAction &) = delete;

    // The next action to start is part of this one: the handler that this
    // action calls at once and that marks itself as an action (a command sent
    // for an instrument runs the command button's handler). It gives its
    // notices in this action's. Lent until that action starts or this one ends.
    void lendToNext();

    // True when the notice with this number has not been given yet in the
    // innermost action (always true outside one); it counts as given from now.
    static bool firstNotice(long number);
    // The same for a notice known by its text: a refusal that names what it
    // refused (a setting that every frame of a run would meet) is given once
    // per action, another refusal in the same action gets its own notice.
    static bool firstNotice(const QString &text);
    // The same for a refusal of a frame for what the frame itself is (too
    // short for the interface box): a frame that goes out takes nothing of it
    // away, so every frame of a run that meets it is refused with one notice.
    static bool firstNoticeOfFrame(const QString &text);
    // The obstacle of this notice is gone (a port was opened): actions give the
    // notice again when they meet it anew.
    static void obstacleGone(long number);
    // A frame went out: whatever a notice known by its text refused is no longer
    // in the way, so a refusal met anew (the same setting broken again, while
    // an instrument hands its values on) is told again.
    static void frameWent();

private:
    UserAction *m_outer;
    StandingNotices m_own;
    StandingNotices *m_notices;
};

} // namespace kx
