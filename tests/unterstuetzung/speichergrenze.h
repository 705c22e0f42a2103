#pragma once
// Runs a piece of a test in a child process whose address space may grow by a given number of
// bytes only, so a reader that builds far more than its input is caught where it is cheap to
// catch: its allocation fails (and, without a boundary, ends the child) instead of the machine
// swapping. The child is the test executable itself, started afresh, so no memory the test
// freed before is room the child could use unseen; its main() hands its arguments to
// `als_kind_ausfuehren` first.

#include <QString>
#include <functional>

struct Kindlauf {
  bool beendet = false;  // the child ended by itself with exit code 0
  QString text;          // what the child's piece returned, or why the child did not end so
  qint64 spitze = 0;     // the child's peak resident memory above where it started, bytes
};

// In the parent: runs this executable as a child on `argument` with `zusatz_bytes` of room.
Kindlauf im_kind(const QString& argument, qint64 zusatz_bytes);

// In main(), before anything else: when the arguments ask for a child run, runs `tun` on the
// argument under the cap, prints its answer and returns the exit code; otherwise -1.
int als_kind_ausfuehren(int argc, char** argv, const std::function<QString(const QString& argument)>& tun);
