#include "libraries.h"
#include "routes.h"
#include "upload.h"

namespace {

Reply finish(const Done &d)
{
    return d.ok() ? Reply::none() : Reply::from(d.fault());
}

} // namespace

// Every employee reads libraries, entries and their files; only administrators change any of them.
void addLibraryRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"), del = QStringLiteral("DELETE");

    router.add(get, QStringLiteral("/libraries"), [](Request &r) {
        if (const auto since = sinceCursor(r))
            return answer(libraries::since(r.db, r.user, *since));
        return answer(libraries::list(r.db, r.user));
    });
    router.add(post, QStringLiteral("/libraries"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(libraries::create(r.db, r.user, f), http::Created);
    }));
    router.add(put, QStringLiteral("/libraries/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(libraries::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/libraries/{id}"), adminOnly([](Request &r) { return finish(libraries::remove(r.db, r.user, r.id())); }));

    router.add(get, QStringLiteral("/libraries/{id}/entries"), [](Request &r) {
        if (const auto since = sinceCursor(r))
            return answer(libraries::entriesSince(r.db, r.user, r.id(), *since));
        return answer(libraries::entries(r.db, r.user, r.id()));
    });
    router.add(post, QStringLiteral("/libraries/{id}/entries"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(libraries::createEntry(r.db, r.user, r.id(), f), http::Created);
    }));
    router.add(put, QStringLiteral("/library-entries/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(libraries::updateEntry(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/library-entries/{id}"), adminOnly([](Request &r) { return finish(libraries::removeEntry(r.db, r.user, r.id())); }));

    router.add(get, QStringLiteral("/library-entries/{id}/attachments"),
               [](Request &r) { return answer(libraries::attachmentsOf(r.db, r.user, r.id())); });
    router.add(post, QStringLiteral("/library-entries/{id}/attachments"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(libraries::addAttachment(r.db, r.user, r.id(), f), http::Created);
    }));
    router.add(get, QStringLiteral("/library-attachments/{id}/download"), [](Request &r) {
        const auto c = libraries::attachmentContent(r.db, r.user, r.id());
        if (!c.ok())
            return Reply::from(c.fault());
        Reply reply = Reply::bytes(c->data, c->mime);
        reply.headers.append({"Content-Disposition", upload::attachmentDisposition(c->name)});
        return reply;
    });
    router.add(del, QStringLiteral("/library-attachments/{id}"),
               adminOnly([](Request &r) { return finish(libraries::removeAttachment(r.db, r.user, r.id())); }));
}
