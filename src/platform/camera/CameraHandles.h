#pragma once
// Owners of libgphoto2's handles. Each handle is taken over on the line after the call that
// fills it; nothing outside this folder frees a gphoto2 handle.
#include <gphoto2/gphoto2-abilities-list.h>
#include <gphoto2/gphoto2-camera.h>
#include <gphoto2/gphoto2-context.h>
#include <gphoto2/gphoto2-file.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-port-info-list.h>
#include <gphoto2/gphoto2-widget.h>

#include <memory>

struct GPCameraDeleter {
    // Unref ends an open session (gp_camera_exit) before it frees the camera.
    void operator()(Camera *camera) const { if (camera) gp_camera_unref(camera); }
};
struct GPContextDeleter {
    void operator()(GPContext *context) const { if (context) gp_context_unref(context); }
};
struct GPCameraListDeleter {
    void operator()(CameraList *list) const { if (list) gp_list_unref(list); }
};
struct GPAbilitiesListDeleter {
    void operator()(CameraAbilitiesList *list) const { if (list) gp_abilities_list_free(list); }
};
struct GPPortInfoListDeleter {
    void operator()(GPPortInfoList *list) const { if (list) gp_port_info_list_free(list); }
};
struct GPCameraFileDeleter {
    void operator()(CameraFile *file) const { if (file) gp_file_unref(file); }
};
struct GPCameraWidgetDeleter {
    void operator()(CameraWidget *widget) const { if (widget) gp_widget_unref(widget); }
};

using CameraPtr = std::unique_ptr<Camera, GPCameraDeleter>;
using GPContextPtr = std::unique_ptr<GPContext, GPContextDeleter>;
using CameraListPtr = std::unique_ptr<CameraList, GPCameraListDeleter>;
using CameraAbilitiesListPtr = std::unique_ptr<CameraAbilitiesList, GPAbilitiesListDeleter>;
using GPPortInfoListPtr = std::unique_ptr<GPPortInfoList, GPPortInfoListDeleter>;
using CameraFilePtr = std::unique_ptr<CameraFile, GPCameraFileDeleter>;
using CameraWidgetPtr = std::unique_ptr<CameraWidget, GPCameraWidgetDeleter>;
