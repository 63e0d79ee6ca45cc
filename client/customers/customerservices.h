#pragma once

class ApiClient;
class Navigation;
class Outbox;
class StateStore;

// What the customer and vehicle pages and forms need from the running client. The forms use
// only `state`, `api` and `outbox`; the pages also navigate.
struct CustomerServices {
    StateStore& state;
    ApiClient& api;
    Navigation& navigation;
    Outbox& outbox;
};
