/*
 * GoogleTest finds these overloads by argument-dependent lookup, hence the Qt types' global
 * namespace; text prints in quotes, a size as 3x20.
 */
#pragma once
// Readable Qt values in test failure messages.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QSize &s, std::ostream *os) { *os << s.width() << 'x' << s.height(); }
