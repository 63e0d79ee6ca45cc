#include "attachments.h"
#include "routes.h"
#include "upload.h"

namespace {

Reply finish(const Done &d)
{
    return d.ok() ? Reply::none() : Reply::from(d.fault());
}

Reply image(const Result<attachments::Content> &c)
{
    return c.ok() ? Reply::bytes(c->data, c->mime) : Reply::from(c.fault());
}

} // namespace

// Adding and deleting runs beside other changes (see Router::addStandalone): these rows are read
// by no merge. Every signed-in employee may delete too: whoever can add a photo to a work order can take a
// wrong one off again, and the audit log keeps who did.
void addAttachmentRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), del = QStringLiteral("DELETE");

    router.add(get, QStringLiteral("/work-orders/{id}/photos"), [](Request &r) { return answer(attachments::photos(r.db, r.user, r.id())); });
    router.addStandalone(post, QStringLiteral("/work-orders/{id}/photos"), [](Request &r) {
        Fields f(r.body.toObject());
        return answer(attachments::addPhoto(r.db, r.user, r.id(), f), http::Created);
    });
    router.add(get, QStringLiteral("/work-orders/{id}/photos/{id}/image"),
               [](Request &r) { return image(attachments::photoImage(r.db, r.user, r.id(0), r.id(1))); });
    router.addStandalone(del, QStringLiteral("/work-orders/{id}/photos/{id}"),
               [](Request &r) { return finish(attachments::removePhoto(r.db, r.user, r.id(0), r.id(1))); });

    router.add(get, QStringLiteral("/work-orders/{id}/files"), [](Request &r) { return answer(attachments::files(r.db, r.user, r.id())); });
    router.addStandalone(post, QStringLiteral("/work-orders/{id}/files"), [](Request &r) {
        Fields f(r.body.toObject());
        return answer(attachments::addFile(r.db, r.user, r.id(), f), http::Created);
    });
    router.add(get, QStringLiteral("/work-orders/{id}/files/{id}/download"), [](Request &r) {
        const auto c = attachments::fileContent(r.db, r.user, r.id(0), r.id(1));
        if (!c.ok())
            return Reply::from(c.fault());
        Reply reply = Reply::bytes(c->data, c->mime);
        reply.headers.append({"Content-Disposition", upload::attachmentDisposition(c->name)});
        return reply;
    });
    router.addStandalone(del, QStringLiteral("/work-orders/{id}/files/{id}"),
               [](Request &r) { return finish(attachments::removeFile(r.db, r.user, r.id(0), r.id(1))); });

    router.add(get, QStringLiteral("/work-orders/{id}/signatures"), [](Request &r) { return answer(attachments::signatures(r.db, r.user, r.id())); });
    router.addStandalone(post, QStringLiteral("/work-orders/{id}/signatures"), [](Request &r) {
        Fields f(r.body.toObject());
        return answer(attachments::addSignature(r.db, r.user, r.id(), f), http::Created);
    });
    // One path per kind: an unknown kind is a path that does not exist.
    for (const char *kind : {"total_due", "terms"}) {
        router.add(get, QStringLiteral("/work-orders/{id}/signatures/%1/image").arg(QLatin1String(kind)), [kind](Request &r) {
            return image(attachments::signatureImage(r.db, r.user, r.id(), QLatin1String(kind)));
        });
    }
}
