/*
 * Checks every listed file in two stages and writes the verdicts into a table, driven by a small
 * state machine: 0 idle, 1 open, 2 watermark, 3 signature, 4 finish. The constructor flattens the
 * set's groups into rows, and one index then serves both the row records and the table. OnVerify
 * enters state 1 and starts the timer; each tick OnTimer runs stages, and each stage picks the
 * next state. FinishFile closes the current file and either moves to the next one or returns to
 * idle. A signature session has to be ended before the library that opened it is unloaded.
 */
#include "ui/dialogs/CVerifyDlg.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>
#include <QTimerEvent>

#include "backup/CFileGroup.h"
#include "backup/CKavFile.h"
#include "backup/CKavFileSet.h"
#include "backup/CWatermarkCheck.h"
#include "backup/TimeZone.h"
#include "platform/core/CDynamicLibrary.h"
#include "platform/core/WinTime.h"
#include "ui/controls/CBandDrag.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/controls/CTextProgressCtrl.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

int GroupCount(const CKavFileSet* set)
{
    // A null set or one without groups counts as one group, so the constructor gives it the small
    // layout.
    return set && set->GetGroupCount() > 0 ? set->GetGroupCount() : 1;
}

// The file lost its trailer, which may have held a signature.
bool SignatureMayBeLost(const CKavFile& file)
{
    return file.WasScanned() && file.ScanFoundVersion3();
}

}  // namespace

CVerifyDlg::CVerifyDlg(const CKavFileSet* set, std::string workFolder, std::string passPhrase,
                       QWidget* parent)
    : CSkinDialog(parent),
      m_set(set),
      m_workFolder(std::move(workFolder)),
      m_passPhrase(std::move(passPhrase)),
      m_boldFont(SkinFont(12, true)),
      m_regularFont(SkinFont(12, false)),
      m_list(new QTableWidget(this)),
      m_verifyButton(new CPopupButton(this)),
      m_stopButton(new CPopupButton(this)),
      m_closeBox(new CSimpleButton(this)),
      m_progress(new CTextProgressCtrl(this))
{
    setFont(SkinDialogFont());
    SetControlId(m_verifyButton, 1);
    SetControlId(m_stopButton, 2);
    SetControlId(m_list, 1056);
    SetControlId(m_progress, 1067);
    SetControlId(m_closeBox, 1045);
    m_verifyButton->SetImages(225, 224, 226, UiText(167));
    m_stopButton->SetImages(225, 224, 226, UiText(112));

    // The layout depends on groups, not files: one group with several files still gets the low
    // list and scrolls. 38 pixels hold the 19-pixel header, one 17-pixel row and 2 to spare. e is
    // the list's bottom edge (50 + 38 = 88 or 50 + 295 = 345), and all below hangs from it, so the
    // dialog is 195 or 452 high.
    const bool oneGroup = GroupCount(m_set) == 1;
    m_list->setGeometry(10, 50, 474, oneGroup ? 38 : 295);
    const int e = oneGroup ? 88 : 345;
    m_progress->setGeometry(60, e + 30, 420, 21);
    m_progress->SetRange32(0, 100);
    m_progress->SetMarquee(false, 0);
    m_progress->SetPos(0);
    m_progress->SetShowPercent(false);
    m_verifyButton->setGeometry(336, e + 71, 70, 26);
    m_stopButton->setGeometry(411, e + 71, 70, 26);
    setFixedSize(496, e + 107);
    m_closeBox->SetBitmap(219, 4);
    m_closeBox->setGeometry(470, 15, 13, 13);

    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    // One line a row, as a report list: long names are cut, not wrapped.
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideMiddle);
    // The forged frame's date and time must show whole in the 170-pixel column.
    QFont listFont = SkinDialogFont();
    listFont.setPixelSize(10);
    m_list->setFont(listFont);
    m_list->verticalHeader()->setDefaultSectionSize(17);
    m_list->horizontalHeader()->setFixedHeight(19);
    m_list->setColumnCount(4);
    m_list->setHorizontalHeaderLabels({UiText(169), UiText(179), UiText(106), UiText(168)});
    // The widths add up to 470 of the list's 474 pixels; column 1 is stretched below, so its 100
    // is only a starting value.
    const int widths[4] = {100, 100, 170, 100};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, widths[c]);
    // The columns always fit the list: the file name column gives up the
    // width a vertical scroll bar takes (names are elided), so the verdicts
    // never need scrolling sideways.
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_caption = QStringLiteral("%1/%2 %3").arg(UiText(106), UiText(168), UiText(167));

    // Null groups and null files get no row, so rows are numbered without gaps and m_fileCount
    // equals the size of m_rows.
    for (int g = 0; m_set && g < m_set->GetGroupCount(); ++g) {
        const CFileGroup* group = m_set->GetGroup(g);
        for (int f = 0; group && f < group->GetFileCount(); ++f) {
            const CKavFile* file = group->GetFile(f);
            if (!file)
                continue;
            const int row = m_fileCount++;
            // The record goes in before the cells are filled, because UnsignedOrDash reads m_rows
            // at this row.
            m_rows.push_back(
                {file->GetPath(), file->HasSignature() != 0, SignatureMayBeLost(*file)});
            m_list->insertRow(row);
            SetCell(row, 0, QString::fromStdU16String(file->GetChannelTitle()));
            SetCell(row, 1, QString::fromStdString(file->GetDisplayName()));
            SetCell(row, 2, QStringLiteral("-"));
            SetCell(row, 3, UnsignedOrDash(row));
        }
    }
    // The result is not needed here: with no library bound, m_session stays 0 and CheckSignature
    // reports signed files with text 172, while the watermark check still runs.
    LoadSignatureLibrary();

    connect(m_verifyButton, &QAbstractButton::clicked, this, &CVerifyDlg::OnVerify);
    connect(m_stopButton, &QAbstractButton::clicked, this, &CVerifyDlg::OnStopVerify);
    connect(m_closeBox, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
    new CBandDrag(this, CBandDrag::kWholeWindow);
}

CVerifyDlg::~CVerifyDlg()
{
    // The order matters: no step may run during teardown, the session is closed through m_term
    // while the library is still loaded, and the check goes before the file it was built on.
    m_timer.stop();
    EndSession();
    m_check.reset();
    m_file.reset();
    UnloadLibrary();
    std::fill(m_passPhrase.begin(), m_passPhrase.end(), '\0');
}

void CVerifyDlg::OnInitDialog()
{
    // The top left corner goes 200 pixels left of and 260 above the parent's centre, whatever the
    // dialog's height; without a parent the position is left alone.
    if (QWidget* parent = parentWidget()) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        move(centre + QPoint(-200, -260));
    }
}

// The library is loaded by its full path; the process's current folder is
// never changed for it (other threads resolve relative paths meanwhile).
bool CVerifyDlg::LoadSignatureLibrary()
{
    if (m_library)
        return true;
    // An empty folder would turn the path below into one at the file system's root.
    if (m_workFolder.empty())
        return false;
    void* library = LoadLibraryA((m_workFolder + "/libKavUtil-1.so").c_str());
    if (!library)
        return false;
    m_init = reinterpret_cast<PFN_KAVUTIL_init_signature>(
        GetProcAddress(library, "KAVUTIL_init_signature"));
    m_verify = reinterpret_cast<PFN_KAVUTIL_verify_signature>(
        GetProcAddress(library, "KAVUTIL_verify_signature"));
    m_progressOf = reinterpret_cast<PFN_KAVUTIL_progress_signature>(
        GetProcAddress(library, "KAVUTIL_progress_signature"));
    m_term = reinterpret_cast<PFN_KAVUTIL_term_signature>(
        GetProcAddress(library, "KAVUTIL_term_signature"));
    // Stored before the four pointers are tested, so that UnloadLibrary can free the library and
    // clear those that were found when one is missing.
    m_library = library;
    if (!m_init || !m_verify || !m_progressOf || !m_term) {
        UnloadLibrary();
        return false;
    }
    return true;
}

// The function pointers are cleared together with the handle because they point into the library;
// the null tests before m_init, m_verify and m_term rely on this. End the session first, as it
// cannot be closed afterwards.
void CVerifyDlg::UnloadLibrary()
{
    if (m_library)
        FreeLibrary(m_library);
    m_library = nullptr;
    m_init = nullptr;
    m_verify = nullptr;
    m_progressOf = nullptr;
    m_term = nullptr;
}

QString CVerifyDlg::Cell(int row, int column) const
{
    const QTableWidgetItem* item = m_list->item(row, column);
    return item ? item->text() : QString();
}

// Creates the item on first use and hands it to the table, which owns it from then on. The tooltip
// repeats the text because cells may be elided. Each call replaces the tooltip, so a special one
// has to be set after this.
void CVerifyDlg::SetCell(int row, int column, const QString& text)
{
    QTableWidgetItem* item = m_list->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(column >= 2 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        m_list->setItem(row, column, item);
    }
    item->setText(text);
    item->setToolTip(text);
}

QString CVerifyDlg::UnsignedOrDash(int row) const
{
    const Row& r = m_rows[size_t(row)];
    // The dash stands for a signature that is still unchecked or may have been lost; text 171 is
    // only for a file known to have none.
    return r.isSigned || r.signatureLost ? QStringLiteral("-") : UiText(171);
}

// The bar's 100 points are shared equally among the files, rounded down. With 3 files and m_row 1,
// Base is 33, Half is 16 and DoneThrough(1) is 66. These need m_fileCount above 0, which OnVerify
// ensures by starting no run without files.
int CVerifyDlg::Base() const { return int(100.0 / m_fileCount * m_row); }
int CVerifyDlg::Half() const { return int(50.0 / m_fileCount); }
int CVerifyDlg::DoneThrough(int row) const { return int(100.0 / m_fileCount * (row + 1)); }

void CVerifyDlg::OnVerify()
{
    // Nothing to check: no run starts (and no row is read).
    if (m_fileCount == 0 || m_state != 0)
        return;
    m_row = 0;
    m_session = 0;
    m_check.reset();
    m_file.reset();
    m_progress->SetPos(0);
    m_progress->SetShowPercent(true);
    m_progress->setWindowTitle(QStringLiteral("Completed "));
    // Verdicts of an earlier run are wiped, so that none can be taken for a result of this one.
    for (int row = 0; row < m_fileCount; ++row) {
        SetCell(row, 2, QStringLiteral("-"));
        SetCell(row, 3, UnsignedOrDash(row));
    }
    m_state = 1;
    m_timer.start(2, this);
    m_verifyButton->setEnabled(false);
}

void CVerifyDlg::OnStopVerify()
{
    // Done even when idle, so pressing stop without a run only makes sure the verify button is
    // enabled.
    m_verifyButton->setEnabled(true);
    if (m_state == 0)
        return;
    m_timer.stop();
    Sleep(200);
    EndSession();
    if (m_row < m_fileCount) {
        // In states 3 and 4 the watermark verdict is already final and stays. The signature column
        // goes back to its starting text in every state.
        if (m_state == 1 || m_state == 2)
            SetCell(m_row, 2, QStringLiteral("-"));
        SetCell(m_row, 3, UnsignedOrDash(m_row));
    }
    m_check.reset();
    m_file.reset();
    // A stopped run must not read as an empty or finished one: the rows
    // that keep a verdict are only those finished before the stop. The text
    // comes first, so the bar never shows the finished run's text meanwhile.
    m_progress->setWindowTitle(QStringLiteral("Cancelled"));
    m_progress->SetShowPercent(false);
    m_progress->SetPos(0);
    m_state = 0;
}

void CVerifyDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer();
    else
        CSkinDialog::timerEvent(event);
}

// A step goes on from state to state (and from file to file) until its time
// is up, so small files do not wait for the timer between their stages.
void CVerifyDlg::OnTimer()
{
    // The deadline is tested after a stage, so even a step time of 0 gets one stage done.
    // CheckWatermark and CheckSignature receive the same deadline, so a long file shares the
    // step's time instead of adding to it.
    const Clock::time_point deadline = Clock::now() + m_stepTime;
    do {
        switch (m_state) {
        case 1: OpenNextFile(); break;
        case 2: CheckWatermark(deadline); break;
        case 3: CheckSignature(deadline); break;
        case 4: FinishFile(); break;
        default: return;
        }
    } while (m_state != 0 && Clock::now() < deadline);
}

// Needs m_file to be set. The lost-trailer test is repeated on the file just opened, since
// row.signatureLost was taken from the set's own object when the dialog was built. A row with no
// signature keeps text 171. State 4 leaves the clean-up to FinishFile.
void CVerifyDlg::FailFile(const Row& row)
{
    SetCell(m_row, 2, UiText(172));
    if (row.isSigned || row.signatureLost || SignatureMayBeLost(*m_file))
        SetCell(m_row, 3, UiText(172));
    m_progress->SetPos(DoneThrough(m_row));
    m_state = 4;
}

void CVerifyDlg::OpenNextFile()
{
    const Row& row = m_rows[size_t(m_row)];
    // The check works on its own file object made from the path, not on the one in the set.
    m_file = std::make_unique<CKavFile>(row.path, row.path, 0, 0);
    if (!m_file->Open()) {
        // A file that does not open gets text 172 in both columns, even if its row showed no
        // signature.
        SetCell(m_row, 2, UiText(172));
        SetCell(m_row, 3, UiText(172));
        m_state = 4;
        return;
    }
    if (m_file->IsEncrypted() && !m_file->CheckPassword(m_passPhrase.c_str()))
        return FailFile(row);
    // A scanned file, or one whose first key frame cannot be found, cannot be
    // checked at all.
    m_check = std::make_unique<CWatermarkCheck>(*m_file);
    if (m_check->GetVerdict() != CWatermarkCheck::Verdict::Running)
        return FailFile(row);
    SetCell(m_row, 2, UiText(173));
    // The session is opened now but first used in state 3, so it stays open during the whole
    // watermark check. The converted path is a temporary that lives only until this call returns.
    // If m_session is 0 afterwards, CheckSignature reports a failure.
    if (row.isSigned && m_init)
        m_session = m_init(QString::fromStdString(row.path).toStdU16String().c_str());
    m_state = 2;
}

void CVerifyDlg::CheckWatermark(Clock::time_point deadline)
{
    // An empty verdict means the check is still running, so every finished case has to fill it.
    QString verdict;
    switch (m_check->Step(deadline)) {
    case CWatermarkCheck::Verdict::Running: break;
    case CWatermarkCheck::Verdict::Normal: verdict = UiText(118); break;
    case CWatermarkCheck::Verdict::Failed: verdict = UiText(172); break;
    case CWatermarkCheck::Verdict::Forged: {
        // The calendar fields count years from 1900 and months from 0: tm_year 124 and tm_mon 0
        // print as 2024-01.
        const std::tm t = SecondsToCalendar(int64_t(m_check->GetForgedTime()));
        verdict = QString::asprintf("%s-%.4d-%.2d-%.2d %.2d:%.2d:%.2d",
                                    UiText(119).toUtf8().constData(), t.tm_year + 1900,
                                    t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        break;
    }
    }
    const bool isSigned = m_rows[size_t(m_row)].isSigned;
    if (verdict.isEmpty()) {
        const int64_t end = m_check->GetEnd();
        // With 4 files, m_row 1 and half the file read, Base is 25, Half is 12 and t is 6: a
        // signed file shows 31, leaving room for its signature stage, and an unsigned one 37. An
        // end of 0 gives t = 0 instead of a division by zero.
        const int t = end > 0 ? int(double(m_check->GetPosition()) * Half() / double(end)) : 0;
        m_progress->SetPos(Base() + (isSigned ? t : 2 * t));
        return;
    }
    SetCell(m_row, 2, verdict);
    // A failure says what was and was not checked where the cell is pointed at.
    if (const std::string& why = m_check->GetFailure(); !why.empty())
        m_list->item(m_row, 2)->setToolTip(verdict + ": " + QString::fromStdString(why));
    // A signed file goes on to the signature stage whatever the watermark verdict was; an unsigned
    // one skips it and keeps the text OnVerify put in column 3.
    if (isSigned) {
        m_progress->SetPos(Base() + Half());
        SetCell(m_row, 3, UiText(173));
        m_state = 3;
    } else {
        m_progress->SetPos(DoneThrough(m_row));
        m_state = 4;
    }
}

void CVerifyDlg::CheckSignature(Clock::time_point deadline)
{
    // A session of 0 means that no library is bound or that m_init returned 0.
    if (m_session == 0 || !m_verify) {
        SetCell(m_row, 3, UiText(172));
        m_state = 4;
        return;
    }
    do {
        // On 0 the continue jumps to the loop's condition, not past it, so the deadline is still
        // tested between calls.
        const int32_t answer = m_verify(m_session);
        // 0: not finished. 2: the library could not read the file through, which
        // is no verdict either way.
        if (answer == 0)
            continue;
        // Negative answers give text 119, the one also used for a forged watermark; 1 gives 118;
        // any other answer, 2 included, gives 172.
        SetCell(m_row, 3, answer < 0 ? UiText(119) : answer == 1 ? UiText(118) : UiText(172));
        m_progress->SetPos(DoneThrough(m_row));
        m_state = 4;
        return;
    } while (Clock::now() < deadline);
    // The library's progress is used as a percentage of the file's second half: at 50 with 4 files
    // and m_row 1 the bar shows 25 + 12 + 6 = 43. m_progressOf needs no test, as the four calls
    // are bound together or not at all.
    m_progress->SetPos(Base() + Half() + m_progressOf(m_session) * Half() / 100);
}

void CVerifyDlg::FinishFile()
{
    // Every file ends here, failed ones too, so its session, check and file are released before
    // the next is opened.
    EndSession();
    m_check.reset();
    m_file.reset();
    if (++m_row >= m_fileCount) {
        // Set outright, because the rounded shares may fall short of 100 and a file that did not
        // open leaves the bar where it was.
        m_progress->SetPos(100);
        m_timer.stop();
        m_verifyButton->setEnabled(true);
        m_state = 0;
        return;
    }
    m_state = 1;
}

// May be called repeatedly: the session is zeroed, so m_term runs once for each session.
void CVerifyDlg::EndSession()
{
    if (m_session != 0 && m_term)
        m_term(m_session);
    m_session = 0;
}

void CVerifyDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    const int w = client.width(), h = client.height();
    painter.fillRect(client, Qt::white);
    // A rectangle built from two points includes both, so the band covers rows 3 to 38 and stops 3
    // pixels short of each side, where the border goes.
    painter.fillRect(QRect(QPoint(3, 3), QPoint(w - 4, 38)), kSkinBandColour);
    PaintSkinLine(painter, QRect(QPoint(23, 16), QPoint(322, 32)), m_boldFont, m_caption);
    painter.setFont(m_regularFont);
    painter.setPen(kSkinTextColour);
    // The height is e + 107 in the constructor's terms, so h - 77 is e + 30, the top of the
    // progress bar: the label stays beside the bar in both layouts.
    painter.drawText(QRect(QPoint(5, h - 77), QPoint(54, h - 58)),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, UiText(170));
    painter.setPen(kSkinSeparatorColour);
    painter.drawLine(3, h - 50, w - 4, h - 50);
    PaintSkinBorder(painter, client);
}
