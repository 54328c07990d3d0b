// The test page's surroundings for the test-run tests: a sub-test widget
// that remembers what the run set on it, a log whose dialogs nobody answers
// with a file, and a window that hosts the run, feeds a real worker and
// receives its events. (No Q_OBJECT here: nothing to moc.)
#pragma once
#include <QObject>
#include <QStringList>

#include <atomic>
#include <map>
#include <optional>

#include "config.h"
#include "events.h"
#include "log.h"
#include "testrun.h"
#include "worker.h"

namespace fakes {

class SubTestView : public hx::HxSubTestView {
public:
    void setTestName(const QString& n) override { name = n; }
    QString testName() const override { return name; }
    void setTestCase(int n) override { number = n; }
    int testCase() const override { return number; }
    void setTotalSteps(int s) override { steps = s; }
    void setProgress(int v) override {
        progress = v;
        progressSeen << v;
    }
    void setChecked(bool on) override { checked = on; }
    bool isChecked() const override { return checked; }
    void setCheckEnabled(bool on) override { checkEnabled = on; }
    void setResultImage(const QString& p) override { image = p; }
    void setResultText(const QString& t) override { result = t; }
    QString resultText() const override { return result; }
    int fittedNameFontSize() const override { return fitted; }
    void setTestNameFontSize(int p) override { fontSize = p; }
    void setShown(bool on) override { shown = on; }
    bool isShown() const override { return shown; }

    QString name, image, result;
    QList<int> progressSeen;  // every value, in order; `progress` the last
    int number = 0, steps = 0, progress = -1, fitted = 10, fontSize = 0;
    bool checked = false, checkEnabled = true, shown = false;
};

class NoDialogs : public hx::HxLogDialogs {
public:
    QString saveFileName(const QString&, const QString&, const QString&) override { return QString(); }
    QString openFileName(const QString&, const QString&, const QString&) override { return QString(); }
    int ask(const hx::HxDiagQuestionData&) override { return 2; }
    void critical(const QString&, const char*) override {}
    int fileExists(const QString&) override { return 2; }
    void showLogPage() override {}
};

// The window: the run's host, the worker's receiver and links. Every
// adapter has the one test entry 1, looked up in `tests`.
class Window : public QObject, public hx::HxTestRunHost {
public:
    const TestRecord* testInfo(int number) const override {
        auto it = tests.find(number);
        return it == tests.end() ? nullptr : &it->second;
    }
    std::optional<QVector<int>> adapterTests(const QString&) const override { return QVector<int>{1}; }
    QString underBasePath(const QString& f) const override { return f; }
    bool advancedMode() const override { return false; }
    bool selectedCardAsfCapable() const override { return false; }
    QString programTitle() const override { return QString(); }
    void enableControls(bool on) override { controlsEnabled = on; }
    void showTestPage() override {}
    void queueTestJob(int number, hx::HxSubTestView* widget) override { worker->append(number, widget); }
    void setCancelFlag(bool on) override { cancel = on; }
    bool engineBusy() const override { return busy; }
    void critical(const QString&) override {}
    int ask(const hx::HxDiagQuestionData&) override { return 1; }

    std::map<int, TestRecord> tests;
    HxWorkerThread* worker = nullptr;
    std::atomic<bool> cancel{false}, busy{false};
    HxDiagJob* currentJob = nullptr;
    bool controlsEnabled = true;
    hx::HxDiagEventHandlers handlers;
    bool showQuestions = true;  // false: a question's box never opens nor closes
    QStringList questionsShown;

protected:
    void customEvent(QEvent* e) override {
        if (!showQuestions && e->type() == QEvent::Type(hx::QuestionEvent)) return;
        hx::dispatchDiagEvent(e, handlers);
    }
};

}  // namespace fakes
