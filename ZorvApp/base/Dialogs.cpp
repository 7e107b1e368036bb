#include "ZorvApp/base/Dialogs.h"

#include "ZorvApp/base/DialogFit.h"
#include "ZorvApp/base/ScreenUnderMouse.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace zorv {
namespace {

// Where file panels open: the folder last used in one of them, else the given one, else home;
// never the program's working folder, which means nothing to the user.
class FolderMemory {
public:
    explicit FolderMemory(std::function<QString()> start)
        : start_(std::move(start))
    {
    }
    QString folder() const
    {
        if (!last_.isEmpty() && QFileInfo(last_).isDir())
            return last_;
        const QString start = start_ ? start_() : QString();
        return !start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath();
    }
    void remember(const QString& chosenFile) { last_ = QFileInfo(chosenFile).absolutePath(); }

private:
    std::function<QString()> start_;
    QString last_;
};

QString askOpenFile(FolderMemory& memory, QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, memory.folder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    Dialogs::fitFilePanel(dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    memory.remember(path);
    return path;
}

std::optional<QString> askSaveFile(FolderMemory& memory, QWidget* parent, const QString& title, const QString& name,
    const QString& filter, const QString& suffix)
{
    QFileDialog dialog(parent, title, memory.folder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The panel adds the suffix itself, before it asks about replacing, so it asks about the
    // file that is really written.
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(name);
    Dialogs::fitFilePanel(dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    memory.remember(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> askColor(QWidget* parent, const QColor& current, const QString& title)
{
    const QColor picked = QColorDialog::getColor(current, parent, title);
    if (!picked.isValid())
        return std::nullopt;
    return picked;
}

int showAlert(const QString& message, const QString& informative, const QStringList& buttons)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    // Window lists and assistive tools name the alert by its message.
    box.setWindowTitle(message);
    box.setText(message);
    box.setInformativeText(informative);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added.append(box.addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!added.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(added.constFirst()));
    // The title is the whole message, which Qt alone cut short beside the title bar's buttons.
    DialogFit::fitTitle(box);
    box.raise();
    box.activateWindow();
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

} // namespace

QSize Dialogs::filePanelSize(const QRect& available)
{
    const QSize wanted(std::max(960, available.width() / 2), std::max(600, available.height() * 55 / 100));
    return wanted.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10)).expandedTo(QSize(1, 1));
}

void Dialogs::fitFilePanel(QFileDialog& panel, QWidget* parent)
{
    QScreen* screen = parent && parent->screen() ? parent->screen() : screenUnderMouse();
    if (screen)
        panel.resize(filePanelSize(screen->availableGeometry()));
    // Qt's own panel gives its columns fixed widths that cut sizes, types and dates short
    // whatever the panel's size: those take what they show, the names the rest. A desktop's
    // native panel has no such view and sizes itself.
    if (auto* view = panel.findChild<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        for (int column = 0; column < header->count(); ++column)
            header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
}

Dialogs Dialogs::system(std::function<QString()> startFolder)
{
    auto memory = std::make_shared<FolderMemory>(std::move(startFolder));
    return Dialogs {
        [memory](QWidget* parent, const QString& title, const QString& filter) {
            return askOpenFile(*memory, parent, title, filter);
        },
        [memory](QWidget* parent, const QString& title, const QString& name, const QString& filter,
            const QString& suffix) { return askSaveFile(*memory, parent, title, name, filter, suffix); },
        &askColor,
        &showAlert,
    };
}

} // namespace zorv
