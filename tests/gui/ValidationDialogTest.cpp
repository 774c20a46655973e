// The Validation dialog on the real window: opened from the menu, the user copies
// their own triple into the check fields, types it and presses "verify".
#include <functional>

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "GuiHarness.h"
#include "app/wx/ValidationDlg.h"

namespace {

// Returns null until a shown validation dialog exists and again once it is closed, so the test
// uses it both to find the dialog and to see it gone.
CValidationDlg* OpenValidationDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<CValidationDlg*>(w); dlg && dlg->IsShown())
            return dlg;
    return nullptr;
}

}  // namespace

TEST_F(GuiTest, ValidationDialogVerifiesTheUsersOwnTriple)
{
    Doc().m_dTotalRecord = {180.3, 0.0, 0.0};  // as loaded at start-up
    std::string own[3], answers[2];

    // The dialog is modal: what the user does in it runs from a timer inside its loop.
    wxTimer poll;
    // Runs inside the dialog's own loop and captures the test's locals by reference, leaving its
    // results in own and answers for the checks after the dialog closes.
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CValidationDlg* dlg = OpenValidationDialog();
        if (!dlg)
            return;
        // Stopped before the first wait: events are handled during the waits, and a timer still
        // running would start the whole sequence again inside itself.
        poll.Stop();
        auto text = [&](int id) { return static_cast<wxTextCtrl*>(dlg->FindWindow(id)); };
        auto click = [&](wxWindow* w) {
            // Aims at the control's centre in screen coordinates: one at (100, 200) sized 80 by 20
            // is clicked at (140, 210).
            sim.MouseMove(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
            Pump();
            sim.MouseClick();
            // A text box must have the focus before keys are sent to it; a button passes at once,
            // its effect being awaited by the caller.
            WaitFor([&] { return wxWindow::FindFocus() == w || dynamic_cast<wxButton*>(w); }, 2000);
        };
        auto typeInto = [&](int id, const std::string& value) {
            click(text(id));
            // Selects what the box holds, so the typed text replaces it; without this "12345"
            // would join the validator typed earlier.
            sim.Char('a', wxMOD_CONTROL);
            sim.Text(value.c_str());
            WaitFor([&] { return text(id)->GetValue() == value; }, 3000);
        };
        auto verify = [&] {
            // Emptied first, so that the second call cannot take the first one's "TRUE" for its
            // own answer; if none comes in 3 s, the empty string returned fails the expectation.
            text(CValidationDlg::kIdAnswer)->ChangeValue("");
            click(dlg->FindWindow(CValidationDlg::kIdVerify));
            WaitFor([&] { return !text(CValidationDlg::kIdAnswer)->GetValue().empty(); }, 3000);
            return text(CValidationDlg::kIdAnswer)->GetValue().ToStdString();
        };

        own[0] = text(CValidationDlg::kIdHdVol)->GetValue().ToStdString();
        own[1] = text(CValidationDlg::kIdRecord[0])->GetValue().ToStdString();
        own[2] = text(CValidationDlg::kIdValidator[0])->GetValue().ToStdString();
        typeInto(CValidationDlg::kIdCheckHdVol, own[0]);
        typeInto(CValidationDlg::kIdCheckRecord, own[1]);
        typeInto(CValidationDlg::kIdCheckValidator, own[2]);
        answers[0] = verify();
        // Volume and record stay as typed, so the validator alone turns the answer.
        typeInto(CValidationDlg::kIdCheckValidator, "12345");
        answers[1] = verify();
        click(dlg->FindWindow(wxID_OK));
    });
    // Started before the menu keys, because the command that opens the dialog does not return
    // while it is up.
    poll.Start(50);

    Type('m', wxMOD_ALT);
    Pump();
    Type('v');
    // No dialog is found before it opens either; the stopped timer tells "closed again" from "not
    // opened yet".
    ASSERT_TRUE(WaitFor([&] { return !poll.IsRunning() && !OpenValidationDialog(); }, 30000));

    EXPECT_EQ(own[0], std::to_string(Doc().m_nHdVol));
    EXPECT_EQ(own[1], "180.3");
    EXPECT_EQ(own[2], std::to_string(Doc().m_nValidator[0]));
    EXPECT_EQ(answers[0], "TRUE");
    EXPECT_EQ(answers[1], "FALSE");
}

// ---------------------------------------------------------------------------------
// Nothing of either dialog is cut, in any language: every number box shows the
// widest number it can hold, every text fits its box, and the frames' titles stand
// where the original's did.

namespace {

// Opens a dialog with show (which returns when it closes) and runs look on it.
void LookAtDialog(const std::function<void()>& show, const std::function<void(wxDialog&)>& look)
{
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dlg = dynamic_cast<wxDialog*>(w); dlg && dlg->IsShown() && dlg->IsModal()) {
                poll.Stop();
                // The condition is never true, so this is a plain 100 ms wait with events running.
                WaitFor([] { return false; }, 100);  // laid out and drawn
                look(*dlg);
                // Ends the modal loop, which lets show return.
                dlg->EndModal(wxID_OK);
                return;
            }
    });
    poll.Start(50);
    show();
    poll.Stop();
}

// Checks direct children only, and of these just text boxes and static texts; the default skipId
// matches no child, since wxWidgets gives controls made with wxID_ANY an id of their own.
void ExpectNothingCut(wxWindow& dlg, int skipId = wxID_ANY)
{
    for (wxWindow* child : dlg.GetChildren()) {
        if (child->GetId() == skipId)
            continue;
        if (auto* box = dynamic_cast<wxTextCtrl*>(child)) {
            // The text's extent plus the box's own borders and margins, for a sign and ten digits.
            const wxSize need = box->GetSizeFromTextSize(box->GetTextExtent("-0000000000"));
            EXPECT_GE(box->GetSize().x, need.x) << "number box " << child->GetId();
        } else if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            wxClientDC dc(text);
            dc.SetFont(text->GetFont());
            // Counts line breaks in the label, so the height needed covers each of its lines.
            const wxSize need = dc.GetMultiLineTextExtent(text->GetLabel());
            EXPECT_GE(text->GetSize().x, need.x) << "text \"" << text->GetLabel() << "\"";
            EXPECT_GE(text->GetSize().y, need.y) << "text \"" << text->GetLabel() << "\"";
            EXPECT_TRUE(dlg.GetClientRect().Contains(text->GetRect())) << "text \"" << text->GetLabel() << "\"";
        }
    }
}

}  // namespace

TEST_F(GuiTest, ValidationDialogCutsNothingInAnyLanguage)
{
    // With a session's record that beats the file's, its note is shown too.
    Doc().m_dSessionRecord = {277.1, 350.2, 401.9};
    for (char language : {'E', 'R', 'L', 'T'}) {
        SCOPED_TRACE(language);
        // Set before the dialog is made, so each pass opens a new one in that language.
        Doc().m_chLanguage = language;
        LookAtDialog([&] { frame->ViewWindow().View().ShowValidationDialog(); }, [&](wxDialog& dlg) {
            EXPECT_FALSE(dynamic_cast<wxStaticText*>(dlg.FindWindow(CValidationDlg::kIdSessionRecords))
                             ->GetLabel()
                             .empty());
            // The answer box is left out: it shows a word such as "FALSE", not a number.
            ExpectNothingCut(dlg, CValidationDlg::kIdAnswer);
            for (wxWindow* child : dlg.GetChildren()) {
                auto* box = dynamic_cast<wxStaticBox*>(child);
                if (!box)
                    continue;
                GtkWidget* title = gtk_frame_get_label_widget(GTK_FRAME(box->GetHandle()));
                // A failure here leaves only this lambda; LookAtDialog still closes the dialog and
                // the next language is tried.
                ASSERT_TRUE(title);
                GtkAllocation at;
                gtk_widget_get_allocation(title, &at);
                // Dialog units follow the font: with characters averaging 8 pixels wide, 41 units
                // are 41 * 8 / 4 = 82 pixels, and 79 to 85 pass.
                EXPECT_NEAR(at.x, dlg.ConvertDialogToPixels(wxPoint(41, 0)).x, 3) << box->GetLabel();
            }
        });
    }
}

TEST_F(GuiTest, AboutDialogCutsNothing)
{
    LookAtDialog([&] { frame->ViewWindow().View().ShowAboutDialog(); }, [&](wxDialog& dlg) {
        ExpectNothingCut(dlg);
        // Relative to the dialog, as are the texts' rectangles, so the two can be compared
        // directly.
        const wxRect ok = dlg.FindWindow(wxID_OK)->GetRect();
        for (wxWindow* child : dlg.GetChildren())
            if (dynamic_cast<wxStaticText*>(child)) {
                EXPECT_FALSE(child->GetRect().Intersects(ok)) << "under the button";
            }
    });
}
