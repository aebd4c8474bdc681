/*
 * Turns an HttpRequest into one fetch::fetch call and gathers the answer through three callbacks.
 * The head callback stores the status and the success flag that the part and progress callbacks
 * read, so events fire only for body data that arrives after a 2xx head.
 */
#include "http_client.h"

#include "fetch/fetch_process.h"

namespace budtick::updater {
namespace {

bool isSuccess(long status) { return status >= 200 && status < 300; }

}  // namespace

core::Result<HttpResponse> httpGet(const HttpRequest& request, const HttpBodyEvents& events)
{
    fetch::Request get;
    get.method = fetch::Method::Get;
    get.url = request.url;
    get.accept = request.accept;
    get.userAgent = request.userAgent;
    get.extraCaFile = request.extraCaFile;
    get.maxBytes = request.maxBytes;

    HttpResponse response;
    bool success = false;
    fetch::AnswerEvents answer;
    answer.head = [&](const fetch::Head& head) {
        response.status = head.status;
        success = isSuccess(head.status);
        if (success && events.started)
            events.started(head.contentLength);
    };
    answer.part = [&](std::string_view data) {
        const std::span<const std::uint8_t> part(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        // Only a success's body is announced; another status's body is kept for the error.
        if (success) {
            if (events.part)
                events.part(part);
            // With keepBody false a 2xx body goes to events.part alone and response.body stays
            // empty; the body of a 404 is still collected.
            if (!events.keepBody)
                return;
        }
        response.body.insert(response.body.end(), part.begin(), part.end());
    };
    answer.progress = [&](const fetch::Progress& progress) {
        if (success && events.progress)
            events.progress(progress.received, progress.total);
    };
    // The callbacks hold references to `response` and `success`, so they must not run after this
    // function returns.
    const core::Result<long> status = fetch::fetch(request.helper, get, answer, request.cancellation);
    if (!status)
        return status.error();
    response.status = *status;
    return response;
}

}  // namespace budtick::updater
