# Script of the control_gallery_renders test: GALLERY is the executable, OUT a scratch folder.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${GALLERY}" "${OUT}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "control-gallery failed (${result}):\n${out}\n${err}")
endif()
file(GLOB pictures "${OUT}/*.png")
list(LENGTH pictures count)
if(count LESS 60)
  message(FATAL_ERROR "control-gallery wrote only ${count} pictures")
endif()
# One picture of each kind of control, and the contact sheet.
foreach(name IN ITEMS
    contact-sheet GRVSignOutButton-action-pressed GRVToolBarButton-down GRVSelecedDeviceBtn-disabled
    GRVImportBtn-add GRVHoverButton-entered GRVNextButton-disabled GRVTrashBtn-pressed GRVPhotoCheckBtn-on
    GRVDataCheckBtn GRVCheckBtn-mixed GRVSelectedAllBtn-some-held GRVCheckBoxCell-rows
    GRVGeneralButton-btn_small-disabled GRVGeneralButton-btn_smallBlun-pressed GRVAlertBtn-pressed
    GRVCommonButtonCell-down GRVWhiteView-rounded-panel GRVBackgroundBorderView
    GRVBorderRectAndColorView-default GRVSpecialBlueView GRVCustomImageView-hover GRVNoteScrollView-borders
    GRVScrollView-frame
    GRVAlertOperationViewController-notice GRVAlertOperationViewController-confirmation
    GRVAlertOperationViewController-three-button GRVAlertOperationViewController-progress
    GRVAlertOperationViewController-result GRVAlertOperationViewController-new-album
    GRVAnimateProgressBar-0 GRVAnimateProgressBar-45 GRVAnimateProgressBar-100 GRVIndicatorView
    GRVRefreshLoadingView GRVProgressViewController-progress GRVProgressViewController-success
    GRVProgressViewController-failure GRVProgressViewController-error
    GRVCustomHeaderTableView-some GRVCustomHeaderTableView-all GRVCustomHeaderTableView-few-rows
    GRVBackGroundView-empty GRVBackGroundView-lifted GRVBackGroundView-12345 GRVLinkButton-hover
    GRVAddlineBtn-pressed GRVPopUpButton GRVOneKeyButton-row-rest GRVOneKeyButton-row-wide
    GRVListButton-camera-roll-empty GRVImageTableView)
  set(file "${OUT}/${name}.png")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing ${name}.png")
  endif()
  file(SIZE "${file}" size)
  if(size EQUAL 0)
    message(FATAL_ERROR "empty ${name}.png")
  endif()
endforeach()
message(STATUS "control-gallery wrote ${count} pictures")
