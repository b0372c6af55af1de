#pragma once

#include <QLatin1String>

// The names race control and a station speak over the station's WebSocket server. Both ends
// use these constants, so no name is typed twice.
namespace rigvane::stationprotocol {

// Requests of the lounge family, from race control to a station.
inline constexpr QLatin1String GetLoungeState("get_lounge_state");
inline constexpr QLatin1String LoungeHeartbeat("lounge_heartbeat");
inline constexpr QLatin1String SetLoungeWatchdog("set_lounge_watchdog");
inline constexpr QLatin1String ActionLoungeLeave("action_lounge_leave");
inline constexpr QLatin1String ActionLoungeStop("action_lounge_stop");
inline constexpr QLatin1String ActionLoungeRelease("action_lounge_release");
inline constexpr QLatin1String SetLoungePitLimiter("set_lounge_pit_limiter");
inline constexpr QLatin1String SetLoungeSpeedCap("set_lounge_speed_cap");
inline constexpr QLatin1String SetLoungeReverse("set_lounge_reverse");
inline constexpr QLatin1String SetLoungeRaceState("set_lounge_race_state");
inline constexpr QLatin1String ActionLoungeArmStart("action_lounge_arm_start");
inline constexpr QLatin1String ActionLoungeCheck("action_lounge_check");

// Requests of the phone app's interface that race control also sends to a station.
inline constexpr QLatin1String ActionStart("action_start");
inline constexpr QLatin1String GetAxisSettings("get_axis_settings");
inline constexpr QLatin1String SetAxisSettings("set_axis_settings");
inline constexpr QLatin1String GetWheelFfb("get_wheel_ffb");
inline constexpr QLatin1String SetWheelFfb("set_wheel_ffb");

// Pushes from a station.
inline constexpr QLatin1String EventLoungeState("event_lounge_state");
inline constexpr QLatin1String EventLoungeLive("event_lounge_live");

// Other events on the same connection.
inline constexpr QLatin1String ActionSubscribe("action_subscribe");
inline constexpr QLatin1String Ping("ping");
inline constexpr QLatin1String Pong("pong");
inline constexpr QLatin1String Error("error");
inline constexpr QLatin1String GetAppVersion("get_app_version");
// Sent as these exact texts, outside the request matching.
inline constexpr QLatin1String PingText(R"({"event":"ping"})");
inline constexpr QLatin1String VersionProbeText(R"({"event":"get_app_version"})");

// Envelope keys.
inline constexpr QLatin1String KeyEvent("event");
inline constexpr QLatin1String KeyData("data");
inline constexpr QLatin1String KeySource("source");
inline constexpr QLatin1String KeyMessage("message");
inline constexpr QLatin1String KeySuccess("success");
inline constexpr QLatin1String KeyEvents("events");

// Request keys.
inline constexpr QLatin1String KeyEnabled("enabled");
inline constexpr QLatin1String KeyPercent("percent");
inline constexpr QLatin1String KeyAllowed("allowed");
inline constexpr QLatin1String KeyTimeoutMs("timeoutMs");
inline constexpr QLatin1String KeyInMs("inMs");
inline constexpr QLatin1String KeyAuto("auto");
inline constexpr QLatin1String KeyMode("mode");
inline constexpr QLatin1String KeyTaken("taken");
inline constexpr QLatin1String ModeRun("run");
inline constexpr QLatin1String ModeReady("ready");

// The lounge state object.
inline constexpr QLatin1String KeyDeviceId("deviceId");
inline constexpr QLatin1String KeyProfileName("profileName");
inline constexpr QLatin1String KeyVehicleType("vehicleType");
inline constexpr QLatin1String KeySupported("supported");
inline constexpr QLatin1String KeyPlatform("platform");
inline constexpr QLatin1String KeyManaged("managed");
inline constexpr QLatin1String KeyOptedOut("optedOut");
inline constexpr QLatin1String KeyStopped("stopped");
inline constexpr QLatin1String KeyStopReason("stopReason");
inline constexpr QLatin1String KeyPitLimiter("pitLimiter");
inline constexpr QLatin1String KeyPitLimiterPercent("pitLimiterPercent");
inline constexpr QLatin1String KeySpeedCap("speedCap");
inline constexpr QLatin1String KeySpeedCapPercent("speedCapPercent");
inline constexpr QLatin1String KeyReverseAllowed("reverseAllowed");
inline constexpr QLatin1String KeyWatchdog("watchdog");
inline constexpr QLatin1String KeyWatchdogTimeoutMs("watchdogTimeoutMs");
inline constexpr QLatin1String KeyRaceData("raceData");
inline constexpr QLatin1String KeyCheck("check");
inline constexpr QLatin1String KeyArmed("armed");
inline constexpr QLatin1String KeyArmedInMs("armedInMs");
inline constexpr QLatin1String KeyLive("live");

// The live object.
inline constexpr QLatin1String KeyRunning("running");
inline constexpr QLatin1String KeyTransmitterConnected("transmitterConnected");
inline constexpr QLatin1String KeyWheelConnected("wheelConnected");
inline constexpr QLatin1String KeyCarLinked("carLinked");
inline constexpr QLatin1String KeyLinkQuality("linkQuality");
inline constexpr QLatin1String KeySteering("steering");
inline constexpr QLatin1String KeyThrottle("throttle");
inline constexpr QLatin1String KeyBrake("brake");
inline constexpr QLatin1String KeyGear("gear");
inline constexpr QLatin1String KeyPitLimiterActive("pitLimiterActive");

// Keys of the axis settings and wheel force feedback that race control tunes.
inline constexpr QLatin1String KeySteeringCenter("steeringCenter");
inline constexpr QLatin1String KeySmoothDeceleration("smoothDeceleration");
inline constexpr QLatin1String KeyDecelRate("decelRate");
inline constexpr QLatin1String KeyStrength("strength");
inline constexpr QLatin1String KeyCentering("centering");
inline constexpr QLatin1String KeyCapable("capable");

// Stop reasons.
inline constexpr QLatin1String StopOperator("operator");
inline constexpr QLatin1String StopConnectionLost("connection_lost");

// Error texts of a station that race control reads.
inline constexpr QLatin1String UnknownEventPrefix("Unknown event: ");
// What an error begins with when the station's server does not know the event at all.
inline constexpr QLatin1String UnknownEventMarker("Unknown event");
inline constexpr QLatin1String HelicopterRefusal("Race control is for RC cars; this station drives a helicopter");
inline constexpr QLatin1String ArmRefusal("Can't arm the start: the car must be stopped and inMs between 1 and 30000");
inline constexpr QLatin1String UnhandledInLounge("Unhandled event in lounge handler");

inline constexpr int DefaultStationPort = 12345;

} // namespace rigvane::stationprotocol
