#pragma once

class QDialog;

namespace zorv::DialogFit {

// Widens a small dialog (a confirmation, a name field) so that its title bar shows the whole
// title beside the window manager's buttons and its field keeps its room: Qt sizes such
// dialogs to their contents alone, which cut "Rename Background" to "Rena…". Call once the
// dialog's layout holds its contents, before showing it.
void fitTitle(QDialog& dialog);

} // namespace zorv::DialogFit
