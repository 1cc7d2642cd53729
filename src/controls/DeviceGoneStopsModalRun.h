#pragma once

class NotificationCenter;

// "Device_DisConnected" ends the application's current modal run (an alert, an open panel or a
// blocking question of the operation dialog), so nothing keeps the user waiting for a device
// that left. One subscription serves the whole process: it is taken by the first alert or open
// panel made, and each unplug, of any device, stops the innermost run once.
namespace DeviceGoneStopsModalRun {

// Takes the subscription on the default centre if it is not taken yet. GUI thread.
void subscribe();
// The same on a given centre (tests); a centre is subscribed at most once.
void subscribe(NotificationCenter &center);

} // namespace DeviceGoneStopsModalRun
