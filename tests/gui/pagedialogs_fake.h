// Scripted boxes and dialogs for the VPD and flash PROM operations: every
// box is recorded with its text and button, each question takes the next
// prepared answer, each file dialog the next prepared name, and a prepared
// dialog is handed to a step that plays the user's part.
#pragma once
#include <QDialog>
#include <QStringList>
#include <QVector>

#include <functional>

#include "pagedialogs.h"

namespace fakes {

class ScriptedPageDialogs : public hx::HxPageDialogs {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString text;
        QString button;
    };
    QVector<Box> boxes;
    QStringList asked;
    QVector<int> answers;  // 0 once they run out
    QStringList saveNames, openNames;
    QStringList saveStarts;
    int saveDialogs = 0, openDialogs = 0;
    std::function<int(QDialog&)> user = [](QDialog&) { return int(QDialog::Rejected); };

    void box(QMessageBox::Icon icon, const QString& text, const char* buttonKey) override {
        boxes.append({icon, text, QString::fromLatin1(buttonKey)});
    }
    int ask(QMessageBox::Icon, const QString& text, int, int, int) override {
        asked << text;
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    QString saveFileName(const QString&, const QString&, const QString& start, const QString&) override {
        ++saveDialogs;
        saveStarts << start;
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }
    QString openFileName(const QString&, const QString&, const QString&, const QString&) override {
        ++openDialogs;
        return openNames.isEmpty() ? QString() : openNames.takeFirst();
    }
    int exec(QDialog& dialog) override { return user(dialog); }

    QStringList boxTexts() const {
        QStringList t;
        for (const Box& b : boxes) t << b.text;
        return t;
    }
};

}  // namespace fakes
