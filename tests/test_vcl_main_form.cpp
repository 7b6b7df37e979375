// The main form closes even when its OnClose fails. A program of its own: the close ends
// the program's event loop for good, which no test after it could run without.
#include "TestUtil.h"
#include "vcl/Forms.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Dismiss(QMessageBox* Box) {
    Box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(WaitFor([] { return OpenErrorBox() == nullptr; }));
}

} // namespace

TEST(ShutdownTest, MainFormClosesEvenWhenOnCloseFails) {
    struct MainForm : TForm {
        explicit MainForm(TComponent* AOwner) : TForm(AOwner) {
            Visible = true;
            OnCreate = [this](TObject*) { visibleAtCreate = Widget()->isVisible(); };
        }
        bool visibleAtCreate = true;
    };
    MainForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    EXPECT_FALSE(main->visibleAtCreate) << "shown only after OnCreate";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main->Widget()));

    main->OnClose = [](TObject*, TCloseAction&) { throw Exception("Unable to write to /x.ini"); };
    main->Close();
    QMessageBox* box = WaitForErrorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Unable to write to /x.ini");
    EXPECT_TRUE(main->Visible) << "open while the error is shown";
    EXPECT_FALSE(Application->Terminated());
    Dismiss(box);
    EXPECT_FALSE(main->Visible);
    EXPECT_TRUE(Application->Terminated());
    Application->Run(); // returns at once: the program has been told to end
}
