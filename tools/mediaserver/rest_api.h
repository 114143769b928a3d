#pragma once
// The REST interface under /api/v1 that the library uses.
#include "http_message.h"
#include "media_store.h"
#include "server_state.h"

namespace mediaserver {

class RestApi {
public:
    RestApi(MediaStore& store, ServerState& state) : store_(store), state_(state) {}

    // Override first, then the token check, then the route.
    ReplyPlan Handle(const HttpRequest& request);

    // The attribute word reported for a printer.
    unsigned int AttributeWord(const Printer& printer) const;

private:
    ReplyPlan Route(const HttpRequest& request);
    ReplyPlan PrinterList();
    ReplyPlan Upload(const HttpRequest& request);
    ReplyPlan Media(const MediaSet& set, const std::string& query);

    MediaStore& store_;
    ServerState& state_;
};

}  // namespace mediaserver
