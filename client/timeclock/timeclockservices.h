#pragma once

class ApiClient;
class Navigation;
class StateStore;

// What the time-clock screen needs from the running client: the state (the signed-in user,
// the employees, the work orders to clock onto), the API client for its calls, which all go
// straight to the server (time is never punched offline: the server's clock is the one that
// counts), and the navigation.
struct TimeClockServices {
    StateStore& state;
    ApiClient& api;
    Navigation* navigation = nullptr;
};
