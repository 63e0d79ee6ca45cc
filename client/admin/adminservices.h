#pragma once

class ApiClient;
class DataLoader;
class Navigation;
class Outbox;
class StateStore;

// What the administration screens need from the running client: the state to read, the API
// client for their direct server calls, and the loader's store setters for the answers.
struct AdminServices {
    StateStore& state;
    ApiClient& api;
    DataLoader& loader;
    Outbox* outbox = nullptr;
    Navigation* navigation = nullptr;
};
