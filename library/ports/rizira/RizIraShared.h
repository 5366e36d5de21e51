#pragma once
// The library-wide interface box: created on first use, then Init runs; an
// error of that first Init (1002, no box) reaches the caller and the object
// stays, so later calls return it without a new Init.
#include <QString>

class clsRizIra;

clsRizIra *GetSharedRizIra();

// The box's message for a LIN frame shorter than it sends
// (LinFrame::kBoxShortestFrame), shown with the critical icon: its text and title.
QString RizIraShortFrameText();
QString RizIraShortFrameTitle();

namespace kx::internal {
// The shared box if it exists, without creating it.
clsRizIra *sharedRizIraIfAny();
// Deletes the shared box (tests, between cases).
void resetSharedRizIra();
} // namespace kx::internal
