<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="Window_Title_Pro">
        <source>Window_Title_Pro</source>
        <translation>CorvoPhoto</translation>
    </message>
    <message id="Menu_About">
        <source>Menu_About</source>
        <translation>About CorvoPhoto</translation>
    </message>
    <message id="Menu_Updates">
        <source>Menu_Updates</source>
        <translation>Check for Updates…</translation>
    </message>
    <message id="SendLogWindow_sendLog_Title">
        <source>SendLogWindow_sendLog_Title</source>
        <translation>Save Log Bundle for Support</translation>
    </message>
    <message id="Menu_HomePage">
        <source>Menu_HomePage</source>
        <translation>CorvoPhoto Home Page</translation>
    </message>
    <message id="Menu_ContactUs">
        <source>Menu_ContactUs</source>
        <translation>Contact Us</translation>
    </message>
    <message id="Menu_Facebook">
        <source>Menu_Facebook</source>
        <translation>CorvoPhoto on Facebook</translation>
    </message>
    <message id="Menu_Quit">
        <source>Menu_Quit</source>
        <translation>Quit CorvoPhoto</translation>
    </message>
    <message id="url_velnor_home">
        <source>url_velnor_home</source>
        <translation>https://www.velnor.example/</translation>
    </message>
    <message id="ContactUs_url">
        <source>ContactUs_url</source>
        <translation>https://www.velnor.example/contact</translation>
    </message>
    <message id="url_facebook">
        <source>url_facebook</source>
        <translation>https://www.facebook.com/velnor.example</translation>
    </message>
    <message id="url_pc_download">
        <source>url_pc_download</source>
        <translation>https://www.velnor.example/corvophoto/download</translation>
    </message>
    <message id="url_configfileName">
        <source>url_configfileName</source>
        <translation>CorvoPhotoUpdate.plist</translation>
    </message>
    <message id="MainButton_Export">
        <source>MainButton_Export</source>
        <translation>Export</translation>
    </message>
    <message id="MainButton_Back">
        <source>MainButton_Back</source>
        <translation>Back</translation>
    </message>
    <message id="MSG_Transfer_Success">
        <source>MSG_Transfer_Success</source>
        <translation>Transferred</translation>
    </message>
    <message id="MSG_PlaylistResult_Success">
        <source>MSG_PlaylistResult_Success</source>
        <translation>Added to the album</translation>
    </message>
    <message id="MSG_TranResult_Failed_Copy">
        <source>MSG_TranResult_Failed_Copy</source>
        <translation>The file could not be copied.</translation>
    </message>
    <message id="MSG_TranResult_Failed_Convert">
        <source>MSG_TranResult_Failed_Convert</source>
        <translation>The video could not be converted.</translation>
    </message>
    <message id="MSG_TranResult_Failed_Invalid_Name">
        <source>MSG_TranResult_Failed_Invalid_Name</source>
        <translation>The file name is not valid.</translation>
    </message>
    <message id="MSG_TranResult_Failed_Create_Folder">
        <source>MSG_TranResult_Failed_Create_Folder</source>
        <translation>The destination folder could not be created.</translation>
    </message>
    <message id="MSG_TranResult_Failed_Not_Existed">
        <source>MSG_TranResult_Failed_Not_Existed</source>
        <translation>The file no longer exists on the device.</translation>
    </message>
    <message id="GRVTransResult_SuccessAndSkip_Content3">
        <source>GRVTransResult_SuccessAndSkip_Content3</source>
        <translation>Skipped because the transfer was stopped.</translation>
    </message>
    <message id="MSG_SystemError_Unknown_Error">
        <source>MSG_SystemError_Unknown_Error</source>
        <translation>An unknown error occurred.</translation>
    </message>
    <message id="MSG_COM_Detect_Data">
        <source>MSG_COM_Detect_Data</source>
        <translation>Reading data from the device...</translation>
    </message>
    <message id="MSG_COM_Transfer_Completed">
        <source>MSG_COM_Transfer_Completed</source>
        <translation>Transfer complete.</translation>
    </message>
    <message id="Export_Transfer_Txt_1">
        <source>Export_Transfer_Txt_1</source>
        <translation>Exporting your photos / videos...</translation>
    </message>
    <message id="Convert_Transfer_Txt2">
        <source>Convert_Transfer_Txt2</source>
        <translation>Converting your photos / videos...</translation>
    </message>
    <message id="ImportSync_id_1">
        <source>ImportSync_id_1</source>
        <translation>Preparing to sync with the device...</translation>
    </message>
    <message id="Confirm_Text_1">
        <source>Confirm_Text_1</source>
        <translation>Some photos synced to this device earlier were changed on it, and this sync would replace them. CorvoPhoto will first copy them to your computer, into your export folder. Continue?</translation>
    </message>
    <message id="Button_Text_Cancel">
        <source>Button_Text_Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="Confirm_Window_Ok">
        <source>Confirm_Window_Ok</source>
        <translation>OK</translation>
    </message>
    <message id="ImportSync_id_2">
        <source>ImportSync_id_2</source>
        <translation>Syncing photos with the device...</translation>
    </message>
    <message id="Show_CameraRoll_Btn">
        <source>Show_CameraRoll_Btn</source>
        <translation>Camera Roll</translation>
    </message>
    <message id="Show_PhotoLibrary_Btn">
        <source>Show_PhotoLibrary_Btn</source>
        <translation>Photo Library</translation>
    </message>
    <message id="Image">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="Name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="Time">
        <source>Time</source>
        <translation>Date</translation>
    </message>
    <message id="Size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="List_Header_id_Image">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="List_Header_id_Name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="List_Header_id_Time">
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message id="List_Header_id_Size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="TransResDetail_State_Success">
        <source>TransResDetail_State_Success</source>
        <translation>Succeeded</translation>
    </message>
    <message id="TransResDetail_State_Failed">
        <source>TransResDetail_State_Failed</source>
        <translation>Failed</translation>
    </message>
    <message id="TransResDetail_State_Exist">
        <source>TransResDetail_State_Exist</source>
        <translation>Already exists</translation>
    </message>
    <message id="Clean_View_Txt10">
        <source>Clean_View_Txt10</source>
        <translation>Original</translation>
    </message>
    <message id="Clean_View_Txt11">
        <source>Clean_View_Txt11</source>
        <translation>Edited</translation>
    </message>
    <message id="TransResDetail_State_NotExist">
        <source>TransResDetail_State_NotExist</source>
        <translation>Not found</translation>
    </message>
    <message id="TransResDetail_State_Ignore">
        <source>TransResDetail_State_Ignore</source>
        <translation>Skipped</translation>
    </message>
    <message id="TransResDetail_State_Error">
        <source>TransResDetail_State_Error</source>
        <translation>Error</translation>
    </message>
    <message id="TransResDetail_State_TransNotSupport">
        <source>TransResDetail_State_TransNotSupport</source>
        <translation>Not supported</translation>
    </message>
    <message id="TransComplete_Text_2">
        <source>TransComplete_Text_2</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="Transfer_Import_complete">
        <source>Transfer_Import_complete</source>
        <translation>Transfer complete</translation>
    </message>
    <message id="Transfer_Partly_complete">
        <source>Transfer_Partly_complete</source>
        <translation>Transfer partly done</translation>
    </message>
    <message id="Transfer_Failed_complete">
        <source>Transfer_Failed_complete</source>
        <translation>Transfer failed</translation>
    </message>
    <message id="Transfer_Conversion_complete">
        <source>Transfer_Conversion_complete</source>
        <translation>Conversion complete</translation>
    </message>
    <message id="Transfer_Conversion_partly">
        <source>Transfer_Conversion_partly</source>
        <translation>Conversion partly done</translation>
    </message>
    <message id="Transfer_Conversion_failed">
        <source>Transfer_Conversion_failed</source>
        <translation>Conversion failed</translation>
    </message>
    <message id="Transfer_Left_Out_Title">
        <source>Transfer_Left_Out_Title</source>
        <translation>Left out, and why:</translation>
    </message>
    <message id="Transfer_Left_Out_More">
        <source>Transfer_Left_Out_More</source>
        <translation>…and %1 more; the program&apos;s log names each of them.</translation>
    </message>
    <message id="Transfer_Stopped_complete">
        <source>Transfer_Stopped_complete</source>
        <translation>Transfer stopped</translation>
    </message>
    <message id="Transfer_Conversion_stopped">
        <source>Transfer_Conversion_stopped</source>
        <translation>Conversion stopped</translation>
    </message>
    <message id="Transfer_endBtn_success">
        <source>Transfer_endBtn_success</source>
        <translation>Show in folder</translation>
    </message>
    <message id="Transfer_Import_endBtn_success">
        <source>Transfer_Import_endBtn_success</source>
        <translation>View the imported photos</translation>
    </message>
    <message id="Transfer_Export_success">
        <source>Transfer_Export_success</source>
        <translation>%1 item(s) exported. Show in folder</translation>
    </message>
    <message id="Transfer_Import_success">
        <source>Transfer_Import_success</source>
        <translation>%1 item(s) imported. View the imported photos</translation>
    </message>
    <message id="Transfer_Converted_success">
        <source>Transfer_Converted_success</source>
        <translation>%1 item(s) converted. Show in folder</translation>
    </message>
    <message id="Transfer_Export_Failed">
        <source>Transfer_Export_Failed</source>
        <translation>%1 item(s) to export, %2 not exported. Show in folder</translation>
    </message>
    <message id="Transfer_Import_Nothing">
        <source>Transfer_Import_Nothing</source>
        <translation>Nothing was imported.</translation>
    </message>
    <message id="Transfer_Import_Nothing_Why">
        <source>Transfer_Import_Nothing_Why</source>
        <translation>Nothing was imported. %1</translation>
    </message>
    <message id="Transfer_Import_Failed">
        <source>Transfer_Import_Failed</source>
        <translation>%1 item(s) to import, %2 not imported. View the imported photos</translation>
    </message>
    <message id="Transfer_Converted_Failed">
        <source>Transfer_Converted_Failed</source>
        <translation>%1 item(s) to convert, %2 not converted. Show in folder</translation>
    </message>
    <message id="Transfer_Export_Stopped">
        <source>Transfer_Export_Stopped</source>
        <translation>%1 of %2 item(s) exported before the stop. Show in folder</translation>
    </message>
    <message id="Transfer_Export_Stopped_Renderings">
        <source>Transfer_Export_Stopped_Renderings</source>
        <translation>%1 of %2 item(s) exported before the stop, and %3 smaller rendering(s) of camera photos beside them. Show in folder</translation>
    </message>
    <message id="Transfer_Import_Stopped">
        <source>Transfer_Import_Stopped</source>
        <translation>%1 of %2 item(s) imported before the stop. View the imported photos</translation>
    </message>
    <message id="Transfer_Converted_Stopped">
        <source>Transfer_Converted_Stopped</source>
        <translation>%1 of %2 item(s) converted before the stop. Show in folder</translation>
    </message>
    <message id="Transfer_Error_complete">
        <source>Transfer_Error_complete</source>
        <translation>Transfer stopped</translation>
    </message>
    <message id="Transfer_Error_Failed">
        <source>Transfer_Error_Failed</source>
        <translation>%1
Stopped after %2 of %3 item(s).</translation>
    </message>
    <message id="Common_id_2">
        <source>Common_id_2</source>
        <translation>Deleting</translation>
    </message>
    <message id="Common_id_3">
        <source>Common_id_3</source>
        <translation>Loading</translation>
    </message>
    <message id="Common_id_5">
        <source>Common_id_5</source>
        <translation>Please wait</translation>
    </message>
    <message id="Common_id_6">
        <source>Common_id_6</source>
        <translation>Refreshing</translation>
    </message>
    <message id="MSG_Loading">
        <source>MSG_Loading</source>
        <translation>Loading...</translation>
    </message>
    <message id="Playlist_id_9">
        <source>Playlist_id_9</source>
        <translation>Loading albums...</translation>
    </message>
    <message id="MSG_Rename">
        <source>MSG_Rename</source>
        <translation>Renaming...</translation>
    </message>
    <message id="Left_OperateType_Navigation_1">
        <source>Left_OperateType_Navigation_1</source>
        <translation>Photos</translation>
    </message>
    <message id="Left_OperateType_Navigation_2">
        <source>Left_OperateType_Navigation_2</source>
        <translation>Import</translation>
    </message>
    <message id="Left_OperateType_Navigation_3">
        <source>Left_OperateType_Navigation_3</source>
        <translation>Convert</translation>
    </message>
    <message id="Left_OperateType_Navigation_4">
        <source>Left_OperateType_Navigation_4</source>
        <translation>Photo Junk</translation>
    </message>
    <message id="MainButton_Import">
        <source>MainButton_Import</source>
        <translation>Import</translation>
    </message>
    <message id="MainButton_Convert">
        <source>MainButton_Convert</source>
        <translation>Convert</translation>
    </message>
    <message id="MainButton_Scan">
        <source>MainButton_Scan</source>
        <translation>Scan</translation>
    </message>
    <message id="MainButton_Stop">
        <source>MainButton_Stop</source>
        <translation>Stop</translation>
    </message>
    <message id="MainButton_Clean">
        <source>MainButton_Clean</source>
        <translation>Clean</translation>
    </message>
    <message id="Main_PopUp_Head">
        <source>Main_PopUp_Head</source>
        <translation>Save to:</translation>
    </message>
    <message id="Show_No_Selected">
        <source>Show_No_Selected</source>
        <translation>No</translation>
    </message>
    <message id="Show_No_Photo_Selected">
        <source>Show_No_Photo_Selected</source>
        <translation> item selected</translation>
    </message>
    <message id="Show_Photos_Selected">
        <source>Show_Photos_Selected</source>
        <translation> items selected</translation>
    </message>
    <message id="Show_No_Album_Selected">
        <source>Show_No_Album_Selected</source>
        <translation> album selected</translation>
    </message>
    <message id="Show_Albums_Selected">
        <source>Show_Albums_Selected</source>
        <translation> albums selected</translation>
    </message>
    <message id="Clean_View_Txt15">
        <source>Clean_View_Txt15</source>
        <translation> ticked to clean (rows show all found)</translation>
    </message>
    <message id="Confirm_Window_CancelSoft">
        <source>Confirm_Window_CancelSoft</source>
        <translation>A task is still running. Quit CorvoPhoto anyway?</translation>
    </message>
    <message id="Left_Device_Free_Space">
        <source>Left_Device_Free_Space</source>
        <translation>Free</translation>
    </message>
    <message id="Connect_LoadDevice_Txt">
        <source>Connect_LoadDevice_Txt</source>
        <translation>Reading your device's photo library. This can take a minute for a large library...</translation>
    </message>
    <message id="Refresh_Failed_Text">
        <source>Refresh_Failed_Text</source>
        <translation>The library was not refreshed: %1 The photos shown are those read before.</translation>
    </message>
    <message id="Refresh_Try_Again">
        <source>Refresh_Try_Again</source>
        <translation>Try again</translation>
    </message>
    <message id="Show_Exit_Device_Text">
        <source>Show_Exit_Device_Text</source>
        <translation>Let this device go? CorvoPhoto shows it again when you plug it in again.</translation>
    </message>
    <message id="Confirm_Window_No">
        <source>Confirm_Window_No</source>
        <translation>No</translation>
    </message>
    <message id="Confirm_Window_Yes">
        <source>Confirm_Window_Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="Confirm_Window_Cancel">
        <source>Confirm_Window_Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="AddNewAlbum">
        <source>AddNewAlbum</source>
        <translation>New album name</translation>
    </message>
    <message id="Unlock_Device_Text">
        <source>Unlock_Device_Text</source>
        <translation>Please unlock your device and trust the connection if requested, and then click Continue.</translation>
    </message>
    <message id="Unlock_Device_Continue">
        <source>Unlock_Device_Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="Device_Gone_Text">
        <source>Device_Gone_Text</source>
        <translation>The device is no longer connected.</translation>
    </message>
    <message id="Device_Stopped_Answering_Text">
        <source>Device_Stopped_Answering_Text</source>
        <translation>%1 stopped answering. Unplug it from this computer, then plug it in again.</translation>
    </message>
    <message id="Device_Silent_At_Connect_Text">
        <source>Device_Silent_At_Connect_Text</source>
        <translation>The device you plugged in stopped answering. Unplug it from this computer, then plug it in again.</translation>
    </message>
    <message id="Placeholder_Library_Loaded">
        <source>Placeholder_Library_Loaded</source>
        <translation>The photo library was read. Its pages arrive in a later version.</translation>
    </message>
    <message id="Connect_View_id1_Pro">
        <source>Connect_View_id1_Pro</source>
        <translation>Connect your iPhone, iPad or iPod touch</translation>
    </message>
    <message id="Connect_View_id2">
        <source>Connect_View_id2</source>
        <translation>CorvoPhoto finds your device as soon as it is connected.</translation>
    </message>
    <message id="Connect_View_id3">
        <source>Connect_View_id3</source>
        <translation>Connect</translation>
    </message>
    <message id="Connect_View_id3_1">
        <source>Connect_View_id3_1</source>
        <translation>Plug your device into this computer with its USB cable.</translation>
    </message>
    <message id="Connect_View_id4">
        <source>Connect_View_id4</source>
        <translation>Unlock</translation>
    </message>
    <message id="Connect_View_id4_1">
        <source>Connect_View_id4_1</source>
        <translation>Unlock the device with its passcode.</translation>
    </message>
    <message id="Connect_View_id5">
        <source>Connect_View_id5</source>
        <translation>Trust</translation>
    </message>
    <message id="Connect_View_id5_1">
        <source>Connect_View_id5_1</source>
        <translation>When the device asks whether to trust this computer, tap Trust.</translation>
    </message>
    <message id="Connect_Guide_Btn">
        <source>Connect_Guide_Btn</source>
        <translation>Connection guide</translation>
    </message>
    <message id="Connect_NoDevice_Txt">
        <source>Connect_NoDevice_Txt</source>
        <translation>Device connected but not recognised? Please %1.</translation>
    </message>
    <message id="url_corvo_guide">
        <source>url_corvo_guide</source>
        <translation>https://www.velnor.example/corvophoto/guide</translation>
    </message>
    <message id="url_corvo_home">
        <source>url_corvo_home</source>
        <translation>https://www.velnor.example/corvophoto/</translation>
    </message>
    <message id="Menu_Button_Tip">
        <source>Menu_Button_Tip</source>
        <translation>Menu</translation>
    </message>
    <message id="AboutWindow_Description">
        <source>AboutWindow_Description</source>
        <translation>What is CorvoPhoto?</translation>
    </message>
    <message id="AboutWindow_LikeUs">
        <source>AboutWindow_LikeUs</source>
        <translation>Like us on Facebook</translation>
    </message>
    <message id="AboutWindow_Help">
        <source>AboutWindow_Help</source>
        <translation>Ask for help</translation>
    </message>
    <message id="AboutWindow_id_1">
        <source>AboutWindow_id_1</source>
        <translation>New version</translation>
    </message>
    <message id="update_waiting">
        <source>update_waiting</source>
        <translation>Checking for updates...</translation>
    </message>
    <message id="update_alreadyToDate">
        <source>update_alreadyToDate</source>
        <translation>You are using the latest version of CorvoPhoto.</translation>
    </message>
    <message id="cantuploadVersion">
        <source>cantuploadVersion</source>
        <translation>Cannot check for updates right now. Please try again later.</translation>
    </message>
    <message id="update_skip_id">
        <source>update_skip_id</source>
        <translation>Skip This Version</translation>
    </message>
    <message id="update_remind_id">
        <source>update_remind_id</source>
        <translation>Remind Me Later</translation>
    </message>
    <message id="Clean_View_Txt1">
        <source>Clean_View_Txt1</source>
        <translation>Photo Junk</translation>
    </message>
    <message id="Clean_View_Txt2">
        <source>Clean_View_Txt2</source>
        <translation>Find and remove what takes space in your device&apos;s photo library without being a photo you keep.</translation>
    </message>
    <message id="Clean_View_Txt3">
        <source>Clean_View_Txt3</source>
        <translation>Edited Photos</translation>
    </message>
    <message id="Clean_View_Txt4">
        <source>Clean_View_Txt4</source>
        <translation>Both the original and the edited version are kept</translation>
    </message>
    <message id="Clean_View_Txt5">
        <source>Clean_View_Txt5</source>
        <translation>Recently Deleted</translation>
    </message>
    <message id="Clean_View_Txt6">
        <source>Clean_View_Txt6</source>
        <translation>Photos waiting in the recently-deleted album</translation>
    </message>
    <message id="Clean_View_Txt9">
        <source>Clean_View_Txt9</source>
        <translation>Cleaned</translation>
    </message>
    <message id="Clean_View_Txt12">
        <source>Clean_View_Txt12</source>
        <translation>Photo Caches</translation>
    </message>
    <message id="Clean_View_Txt13">
        <source>Clean_View_Txt13</source>
        <translation>Thumbnails and backups the device can make again</translation>
    </message>
    <message id="Clean_View_Txt14">
        <source>Clean_View_Txt14</source>
        <translation>Nothing to clean</translation>
    </message>
    <message id="Clean_View_Txt16">
        <source>Clean_View_Txt16</source>
        <translation>Scanning...</translation>
    </message>
    <message id="Clean_View_Txt17">
        <source>Clean_View_Txt17</source>
        <translation>Cleaning. Keep the device connected until the clean ends.</translation>
    </message>
    <message id="Clean_View_Txt18">
        <source>Clean_View_Txt18</source>
        <translation>Stop the scan?</translation>
    </message>
    <message id="Button_Text_Yes">
        <source>Button_Text_Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="CleanComplete_Text_1">
        <source>CleanComplete_Text_1</source>
        <translation>Clean complete</translation>
    </message>
    <message id="TransComplete_Text_1">
        <source>TransComplete_Text_1</source>
        <translation>%1 was freed on your device.</translation>
    </message>
    <message id="Clean_Freed_Differs">
        <source>Clean_Freed_Differs</source>
        <translation>The %1 ticked counted the pictures alone: the thumbnails and edit records that went with them, and what stayed (an edited version kept in its photo's place, anything not cleaned), make the difference.</translation>
    </message>
    <message id="Clean_LikeUrl">
        <source>Clean_LikeUrl</source>
        <translation>https://corvophoto.example.org/cleaner</translation>
    </message>
    <message id="Clean_Like_Link">
        <source>Clean_Like_Link</source>
        <translation>Tips for keeping your photo library tidy</translation>
    </message>
    <message id="Clean_Confirm_Title">
        <source>Clean_Confirm_Title</source>
        <translation>Clean what is ticked from the device?</translation>
    </message>
    <message id="Clean_Confirm_Files">
        <source>Clean_Confirm_Files</source>
        <translation>Delete %1 file(s).</translation>
    </message>
    <message id="Clean_Confirm_Caches">
        <source>Clean_Confirm_Caches</source>
        <translation>Delete %1 cache file(s): thumbnails and copies the phone makes again when it needs them.</translation>
    </message>
    <message id="Clean_Confirm_Edits">
        <source>Clean_Confirm_Edits</source>
        <translation>Drop the edits of %1 photo(s); each keeps its original picture.</translation>
    </message>
    <message id="Clean_Confirm_Whole">
        <source>Clean_Confirm_Whole</source>
        <translation>Remove %1 photo(s) from the library entirely, each with its thumbnails and edits.</translation>
    </message>
    <message id="Clean_Confirm_Replace">
        <source>Clean_Confirm_Replace</source>
        <translation>Replace %1 original(s) with the edited version.</translation>
    </message>
    <message id="Clean_Confirm_Button">
        <source>Clean_Confirm_Button</source>
        <translation>Clean</translation>
    </message>
    <message id="Clean_Failed_Text">
        <source>Clean_Failed_Text</source>
        <translation>The clean failed: %1. The device&apos;s photo library was left as it was.</translation>
    </message>
    <message id="Clean_Cut_Text">
        <source>Clean_Cut_Text</source>
        <translation>The clean was cut off: %1. Whenever the device connects, a clean it was left in the middle of is brought to one whole state: finished if the new photo database was already in place, otherwise undone.</translation>
    </message>
    <message id="Clean_Work_Waits">
        <source>Clean_Work_Waits</source>
        <translation>The device did not show how the files of %1 photo(s) ended. The clean is finished the next time the device is connected: until then their files stay as the device has them.</translation>
    </message>
    <message id="Clean_Failed_Unchecked">
        <source>Clean_Failed_Unchecked</source>
        <translation>The clean failed: %1.</translation>
    </message>
    <message id="Clean_Confirm_Permanent">
        <source>Clean_Confirm_Permanent</source>
        <translation>Deleting is permanent: what is cleaned cannot be brought back to the device.</translation>
    </message>
    <message id="Clean_Confirm_Backup">
        <source>Clean_Confirm_Backup</source>
        <translation>A copy of the device&apos;s photo database is kept on this computer in %1 (the database only, not the photos).</translation>
    </message>
    <message id="Clean_Confirm_Total">
        <source>Clean_Confirm_Total</source>
        <translation>%1 is ticked to be cleaned: that is the figure at the bottom of the window. Each category shows what was found; only what is ticked goes.</translation>
    </message>
    <message id="Clean_Items_Failed">
        <source>Clean_Items_Failed</source>
        <translation>Items not cleaned: %1</translation>
    </message>
    <message id="MainWindow_CheckUpdate">
        <source>MainWindow_CheckUpdate</source>
        <translation>Check for Updates</translation>
    </message>
    <message id="Show_Photos_Txt">
        <source>Show_Photos_Txt</source>
        <translation>Photos</translation>
    </message>
    <message id="Show_Videos_Txt">
        <source>Show_Videos_Txt</source>
        <translation>Videos</translation>
    </message>
    <message id="Show_PhotosAndVideos_Txt">
        <source>Show_PhotosAndVideos_Txt</source>
        <translation>%d Photos, %d Videos</translation>
    </message>
    <message id="Show_NoPhotos_Txt">
        <source>Show_NoPhotos_Txt</source>
        <translation>There are no photos here.</translation>
    </message>
    <message id="Menu_Preview">
        <source>Menu_Preview</source>
        <translation>Preview</translation>
    </message>
    <message id="Menu_Refresh">
        <source>Menu_Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="Menu_Export">
        <source>Menu_Export</source>
        <translation>Export</translation>
    </message>
    <message id="Menu_Convert">
        <source>Menu_Convert</source>
        <translation>Convert</translation>
    </message>
    <message id="Menu_SelectAll">
        <source>Menu_SelectAll</source>
        <translation>Select All</translation>
    </message>
    <message id="Menu_DeselectAll">
        <source>Menu_DeselectAll</source>
        <translation>Deselect All</translation>
    </message>
    <message id="Menu_Delete">
        <source>Menu_Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="Show_MyAlbums_Btn">
        <source>Show_MyAlbums_Btn</source>
        <translation>My Albums</translation>
    </message>
    <message id="Show_Share">
        <source>Show_Share</source>
        <translation>Shared Albums</translation>
    </message>
    <message id="Show_Albums_Btn">
        <source>Show_Albums_Btn</source>
        <translation>Albums</translation>
    </message>
    <message id="Show_No_Item_Selected">
        <source>Show_No_Item_Selected</source>
        <translation>Please select at least one item.</translation>
    </message>
    <message id="Delete_Transfer_prompt_Txt">
        <source>Delete_Transfer_prompt_Txt</source>
        <translation>Delete %1 item(s) from the device? This cannot be undone.</translation>
    </message>
    <message id="Delete_Transfer_Txt2">
        <source>Delete_Transfer_Txt2</source>
        <translation>Deleting...</translation>
    </message>
    <message id="Delete_Report_Txt">
        <source>Delete_Report_Txt</source>
        <translation>%1 of %2 item(s) deleted.</translation>
    </message>
    <message id="Delete_Report_Still_Txt">
        <source>Delete_Report_Still_Txt</source>
        <translation>%1 item(s) are still on the device.</translation>
    </message>
    <message id="Delete_Report_Unchecked_Txt">
        <source>Delete_Report_Unchecked_Txt</source>
        <translation>%1 item(s) could not be checked; reconnect the device and refresh to see them.</translation>
    </message>
    <message id="Import_Prepare_Txt1">
        <source>Import_Prepare_Txt1</source>
        <translation>Import pictures to your device</translation>
    </message>
    <message id="Import_Prepare_Txt2">
        <source>Import_Prepare_Txt2</source>
        <translation>Drop pictures or folders here, or %1.</translation>
    </message>
    <message id="Import_Add_Photo_Btn">
        <source>Import_Add_Photo_Btn</source>
        <translation>choose them</translation>
    </message>
    <message id="Import_PhotosList_Txt1">
        <source>Import_PhotosList_Txt1</source>
        <translation>%1 %2 %3</translation>
    </message>
    <message id="Import_AddPhotos_Btn">
        <source>Import_AddPhotos_Btn</source>
        <translation>Add Photos</translation>
    </message>
    <message id="Import_PhotosList_Txt2">
        <source>Import_PhotosList_Txt2</source>
        <translation>or</translation>
    </message>
    <message id="Import_CleanPhotos_Btn">
        <source>Import_CleanPhotos_Btn</source>
        <translation>Clean Photos</translation>
    </message>
    <message id="Import_NoPictures_Txt">
        <source>Import_NoPictures_Txt</source>
        <translation>What you chose holds no pictures to import (%1).</translation>
    </message>
    <message id="Import_Left_Out_Not_A_Picture">
        <source>Import_Left_Out_Not_A_Picture</source>
        <translation>not a picture this program can read</translation>
    </message>
    <message id="Import_Left_Out_Link">
        <source>Import_Left_Out_Link</source>
        <translation>a link (links are not followed)</translation>
    </message>
    <message id="Import_AddPhotos_Txt1">
        <source>Import_AddPhotos_Txt1</source>
        <translation>At most 2000 pictures can be imported at once. The pictures chosen so far stay chosen.</translation>
    </message>
    <message id="Import_Walk_Running_Txt">
        <source>Import_Walk_Running_Txt</source>
        <translation>The chosen pictures are still being read. Please wait a moment, then import them.</translation>
    </message>
    <message id="Import_No_Host_Token_Txt">
        <source>Import_No_Host_Token_Txt</source>
        <translation>Importing needs the photo-sync host token: set the user default &quot;HostGrappaPath&quot; to its file (see the README).</translation>
    </message>
    <message id="Import_Album_Gone_Txt">
        <source>Import_Album_Gone_Txt</source>
        <translation>The album &quot;%1&quot; is no longer on the device. Nothing was imported; choose another destination.</translation>
    </message>
    <message id="update_install_id">
        <source>update_install_id</source>
        <translation>Get It</translation>
    </message>
    <message id="update_noAddress">
        <source>update_noAddress</source>
        <translation>No update address is configured.</translation>
    </message>
    <message id="Preview_Title_Position">
        <source>Preview_Title_Position</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="Tip_Preview_Back">
        <source>Tip_Preview_Back</source>
        <translation>Previous photo (Left arrow)</translation>
    </message>
    <message id="Tip_Preview_Advance">
        <source>Tip_Preview_Advance</source>
        <translation>Next photo (Right arrow)</translation>
    </message>
    <message id="Tip_Preview_RotateLeft">
        <source>Tip_Preview_RotateLeft</source>
        <translation>Rotate left</translation>
    </message>
    <message id="Tip_Preview_RotateRight">
        <source>Tip_Preview_RotateRight</source>
        <translation>Rotate right</translation>
    </message>
    <message id="Tip_Preview_ZoomOut">
        <source>Tip_Preview_ZoomOut</source>
        <translation>Zoom out (-)</translation>
    </message>
    <message id="Tip_Preview_Fit">
        <source>Tip_Preview_Fit</source>
        <translation>Fit in the window</translation>
    </message>
    <message id="Tip_Preview_ZoomIn">
        <source>Tip_Preview_ZoomIn</source>
        <translation>Zoom in (+)</translation>
    </message>
    <message id="Tip_Back">
        <source>Tip_Back</source>
        <translation>Back</translation>
    </message>
    <message id="Tip_Refresh">
        <source>Tip_Refresh</source>
        <translation>Refresh (F5)</translation>
    </message>
    <message id="Tip_Delete">
        <source>Tip_Delete</source>
        <translation>Delete the selected photos (Delete)</translation>
    </message>
    <message id="Tip_ListView">
        <source>Tip_ListView</source>
        <translation>Show as a list</translation>
    </message>
    <message id="Tip_GridView">
        <source>Tip_GridView</source>
        <translation>Show as thumbnails</translation>
    </message>
    <message id="Tip_SelectAll">
        <source>Tip_SelectAll</source>
        <translation>Select all (Ctrl+A)</translation>
    </message>
    <message id="Tip_AddPhotos">
        <source>Tip_AddPhotos</source>
        <translation>Choose pictures to import</translation>
    </message>
    <message id="Tip_ClearChosen">
        <source>Tip_ClearChosen</source>
        <translation>Clear the chosen pictures</translation>
    </message>
    <message id="Tip_ShowChosen">
        <source>Tip_ShowChosen</source>
        <translation>Show the chosen pictures as a list</translation>
    </message>
    <message id="Tip_CloseWindow">
        <source>Tip_CloseWindow</source>
        <translation>Close</translation>
    </message>
    <message id="Tip_MinimizeWindow">
        <source>Tip_MinimizeWindow</source>
        <translation>Minimize</translation>
    </message>
    <message id="Tip_Eject">
        <source>Tip_Eject</source>
        <translation>Eject</translation>
    </message>
    <message id="Tip_QuickList">
        <source>Tip_QuickList</source>
        <translation>Show or hide the quick list</translation>
    </message>
    <message id="OpenPanel_ExportFolder_Title">
        <source>OpenPanel_ExportFolder_Title</source>
        <translation>Choose the folder to save photos in</translation>
    </message>
    <message id="OpenPanel_ImportPictures_Title">
        <source>OpenPanel_ImportPictures_Title</source>
        <translation>Choose pictures or folders to import</translation>
    </message>
    <message id="OpenPanel_ImportPictures_Filter">
        <source>OpenPanel_ImportPictures_Filter</source>
        <translation>Pictures</translation>
    </message>
    <message id="OpenFailed_Link">
        <source>OpenFailed_Link</source>
        <translation>No web browser could open this address. Copy it into your browser:</translation>
    </message>
    <message id="OpenFailed_Folder">
        <source>OpenFailed_Folder</source>
        <translation>No file manager could show this folder. Its path is:</translation>
    </message>
    <message id="SendLog_Saved">
        <source>SendLog_Saved</source>
        <translation>The log bundle for support was saved as:</translation>
    </message>
    <message id="SendLog_Failed">
        <source>SendLog_Failed</source>
        <translation>The log bundle could not be saved. The log files say why.</translation>
    </message>
    <message id="Import_Cut_Txt">
        <source>Import_Cut_Txt</source>
        <translation>The import of %1 picture(s) was cut off. %2 of them arrived on the device: import only the others again.</translation>
    </message>
    <message id="Import_Cut_None_Txt">
        <source>Import_Cut_None_Txt</source>
        <translation>The import of %1 picture(s) was cut off before any of them arrived on the device: import them again.</translation>
    </message>
    <message id="Import_Cut_All_Txt">
        <source>Import_Cut_All_Txt</source>
        <translation>The import of %1 picture(s) was cut off, but all of them arrived on the device: there is no need to import them again.</translation>
    </message>
    <message id="Import_Cut_Unknown_Txt">
        <source>Import_Cut_Unknown_Txt</source>
        <translation>The import of %1 picture(s) was cut off. Whether they arrived could not be checked: look at the device's photos before importing them again.</translation>
    </message>
    <message id="Delete_Cut_Txt">
        <source>Delete_Cut_Txt</source>
        <translation>The device was disconnected during the delete.</translation>
    </message>
    <message id="Export_Cut_Disconnected_Txt">
        <source>Export_Cut_Disconnected_Txt</source>
        <translation>The device was disconnected after %1 of %2 items had been copied; nothing more was copied.</translation>
    </message>
    <message id="Export_Cut_Unanswered_Txt">
        <source>Export_Cut_Unanswered_Txt</source>
        <translation>The device stopped answering after %1 of %2 items had been copied; nothing more was copied.</translation>
    </message>
    <message id="Export_Cut_Folder_Txt">
        <source>Export_Cut_Folder_Txt</source>
        <translation>They are in %1.</translation>
    </message>
    <message id="Export_Cut_Again_Txt">
        <source>Export_Cut_Again_Txt</source>
        <translation>Start the export again for the rest.</translation>
    </message>
    <message id="Convert_Cut_Again_Txt">
        <source>Convert_Cut_Again_Txt</source>
        <translation>Start the conversion again for the rest.</translation>
    </message>
    <message id="Export_Cut_Replug_Txt">
        <source>Export_Cut_Replug_Txt</source>
        <translation>Start the export again for the rest; if the device still does not answer, unplug it and plug it in again first.</translation>
    </message>
    <message id="Convert_Cut_Replug_Txt">
        <source>Convert_Cut_Replug_Txt</source>
        <translation>Start the conversion again for the rest; if the device still does not answer, unplug it and plug it in again first.</translation>
    </message>
    <message id="Clean_View_Not_Scanned">
        <source>Clean_View_Not_Scanned</source>
        <translation>Not scanned</translation>
    </message>
    <message id="Clean_View_Not_Scanned_Why">
        <source>Clean_View_Not_Scanned_Why</source>
        <translation>Not scanned: %1</translation>
    </message>
    <message id="Clean_View_Nothing_Ticked">
        <source>Clean_View_Nothing_Ticked</source>
        <translation>Nothing is ticked to clean. Open a category to tick what goes, or go back and scan again.</translation>
    </message>
    <message id="Clean_Caches_Left">
        <source>Clean_Caches_Left</source>
        <translation>The ticked cache files were left on the device: the clean stopped before their turn.</translation>
    </message>
    <message id="Junk_Why_Library_Changing">
        <source>Junk_Why_Library_Changing</source>
        <translation>the device kept changing its photo library while it was read; try again in a moment</translation>
    </message>
    <message id="Junk_Why_Library_Unreadable">
        <source>Junk_Why_Library_Unreadable</source>
        <translation>the photo library could not be read from the device</translation>
    </message>
    <message id="Junk_Why_No_Library">
        <source>Junk_Why_No_Library</source>
        <translation>the device has no photo library</translation>
    </message>
    <message id="Junk_Why_No_Answer">
        <source>Junk_Why_No_Answer</source>
        <translation>the device did not answer about its photo library</translation>
    </message>
    <message id="Junk_Why_Unplugged">
        <source>Junk_Why_Unplugged</source>
        <translation>the device was disconnected</translation>
    </message>
    <message id="Junk_Why_Silent">
        <source>Junk_Why_Silent</source>
        <translation>the device stopped answering</translation>
    </message>
    <message id="Clean_View_Device_Lost">
        <source>Clean_View_Device_Lost</source>
        <translation>Nothing can be cleaned now: %1. Unplug the device, plug it in again, and scan again.</translation>
    </message>
    <message id="Clean_Failed_Title">
        <source>Clean_Failed_Title</source>
        <translation>Clean failed</translation>
    </message>
    <message id="Clean_Nothing_Title">
        <source>Clean_Nothing_Title</source>
        <translation>Nothing was cleaned</translation>
    </message>
    <message id="Clean_Partly_Title">
        <source>Clean_Partly_Title</source>
        <translation>Clean partly done</translation>
    </message>
    <message id="Clean_Library_Changed">
        <source>Clean_Library_Changed</source>
        <translation>%1 item(s) were left as they are: the photo library on the device changed since the scan (another program may have cleaned it). Scan again to see what is there now.</translation>
    </message>
    <message id="Clean_Scan_Again">
        <source>Clean_Scan_Again</source>
        <translation>Scan again</translation>
    </message>
    <message id="Junk_Why_Library_Changed">
        <source>Junk_Why_Library_Changed</source>
        <translation>the device changed its photo library during the clean</translation>
    </message>
    <message id="Transfer_Export_success_Renderings">
        <source>Transfer_Export_success_Renderings</source>
        <translation>%1 item(s) exported, and %2 smaller rendering(s) of camera photos beside them. Show in folder</translation>
    </message>
    <message id="Transfer_Export_Failed_Renderings">
        <source>Transfer_Export_Failed_Renderings</source>
        <translation>%1 item(s) to export, %2 not exported, and %3 smaller rendering(s) of camera photos beside them. Show in folder</translation>
    </message>
    <message id="Sync_Rescued_Txt">
        <source>Sync_Rescued_Txt</source>
        <translation>Before the sync, %1 synced photo(s) changed on the device were copied to %2: %3.</translation>
    </message>
    <message id="Sync_Rescued_More_Txt">
        <source>Sync_Rescued_More_Txt</source>
        <translation>%1 and %2 more</translation>
    </message>
    <message id="Repair_Finished">
        <source>Repair_Finished</source>
        <translation>A clean of this device&apos;s photos had work left when it ended, after its changes were in place (it was cut off, or the device did not show how some of its files ended). It has now been finished; what the device did with its photos since is kept.</translation>
    </message>
    <message id="Repair_Undone">
        <source>Repair_Undone</source>
        <translation>A clean of this device&apos;s photos was cut off before it changed the photo library. It was undone: the library is as the device had it.</translation>
    </message>
    <message id="Repair_PhoneKept">
        <source>Repair_PhoneKept</source>
        <translation>A clean of this device&apos;s photos was cut off, and the device has changed its photo library since. The library is kept as the device has it; the clean was not applied.</translation>
    </message>
    <message id="Repair_LogLost">
        <source>Repair_LogLost</source>
        <translation>The changes the device had made to its photo library just before the clean (kept in its log) may no longer be on the device. A copy of that log is on this computer, in %1.</translation>
    </message>
    <message id="Repair_FilesCopied">
        <source>Repair_FilesCopied</source>
        <translation>The clean&apos;s files were copied to %1 and removed from the device.</translation>
    </message>
    <message id="Repair_Undecided">
        <source>Repair_Undecided</source>
        <translation>A clean of this device&apos;s photos was cut off, and what it left on the device does not match what it did. Nothing was changed: the photo library is used as the device has it, and the clean&apos;s files were left on the device.</translation>
    </message>
    <message id="Repair_FilesLeft">
        <source>Repair_FilesLeft</source>
        <translation>A copy of them is in %1.</translation>
    </message>
    <message id="Repair_FilesKept">
        <source>Repair_FilesKept</source>
        <translation>%1 of the files the clean removes are still on the device; their list, with why each stayed, is in %2.</translation>
    </message>
    <message id="Repair_FilesKeptLogged">
        <source>Repair_FilesKeptLogged</source>
        <translation>%1 of the files the clean removes are still on the device; the program&apos;s log lists them, with why each stayed.</translation>
    </message>
    <message id="Repair_InUse">
        <source>Repair_InUse</source>
        <translation>The device is in use by another program.</translation>
    </message>
    <message id="Repair_LockNotTaken">
        <source>Repair_LockNotTaken</source>
        <translation>A clean of this device&apos;s photos left work on it, and the device did not give this program its photo library now (%1). It is tried again the next time the device is connected.</translation>
    </message>
    <message id="Repair_Unfinished">
        <source>Repair_Unfinished</source>
        <translation>A clean of this device&apos;s photos was cut off, and it could not be brought to an end now. It is tried again the next time the device is connected.</translation>
    </message>
</context>
</TS>
