#pragma once

// What the in-window dialog (GRVAlertOperationViewController::loadViewController, and a run's
// GRVOperationDialog::loadViewType) does with its panels. Every code first attaches the dialog's
// view to its host; each "out" code slides its panel up and detaches the view when the slide
// ends. 8 to 11, and anything outside 0 to 15, only attach.
enum class GRVPanelCode : int {
    NoticeInAlt = 0,          // as NoticeIn
    NoticeIn = 1,             // the notice slides in
    NoticeOut = 2,            // the notice slides out
    ConfirmationIn = 3,       // the confirmation slides in, the progress panel waits hidden behind it
    ProgressIn = 4,           // the progress panel takes the confirmation's place
    ResultFlash = 5,          // the result shows for a second, then slides out
    ConfirmationOut = 6,      // the confirmation (and the progress panel) slide out
    ConfirmationOutAlt = 7,   // as ConfirmationOut
    ThreeButtonIn = 12,
    ThreeButtonOut = 13,
    NewAlbumIn = 14,
    NewAlbumOut = 15,
};
