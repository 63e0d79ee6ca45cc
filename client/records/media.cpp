#include "records/media.h"

#include "records/values.h"

Photo normPhoto(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Photo p;
    p.id = intOf(o.value(QLatin1String("id")));
    p.caption = str(o.value(QLatin1String("caption")));
    p.inspection_result_key = str(o.value(QLatin1String("inspection_result_key")));
    p.uploaded_by_name = str(o.value(QLatin1String("uploaded_by_name")));
    p.created_at = str(o.value(QLatin1String("created_at")));
    return p;
}

QJsonObject Photo::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("caption"), jsonOrNull(caption)},
        {QLatin1String("inspection_result_key"), jsonOrNull(inspection_result_key)},
        {QLatin1String("uploaded_by_name"), jsonOrNull(uploaded_by_name)},
        {QLatin1String("created_at"), jsonOrNull(created_at)},
    };
}

Photo Photo::fromJson(const QJsonValue& value)
{
    return normPhoto(value);
}

WorkOrderFile normFile(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    WorkOrderFile f;
    f.id = intOf(o.value(QLatin1String("id")));
    f.original_name = strOr(o.value(QLatin1String("original_name")), QStringLiteral("file"));
    f.mime_type = str(o.value(QLatin1String("mime_type")));
    f.size_bytes = num(o.value(QLatin1String("size_bytes")));
    f.uploaded_by_name = str(o.value(QLatin1String("uploaded_by_name")));
    f.created_at = str(o.value(QLatin1String("created_at")));
    return f;
}

QJsonObject WorkOrderFile::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("original_name"), original_name},
        {QLatin1String("mime_type"), jsonOrNull(mime_type)},
        {QLatin1String("size_bytes"), size_bytes},
        {QLatin1String("uploaded_by_name"), jsonOrNull(uploaded_by_name)},
        {QLatin1String("created_at"), jsonOrNull(created_at)},
    };
}

WorkOrderFile WorkOrderFile::fromJson(const QJsonValue& value)
{
    return normFile(value);
}

Signature normSignature(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Signature s;
    s.id = intOf(o.value(QLatin1String("id")));
    s.kind = strOr(o.value(QLatin1String("kind")));
    s.signed_name = str(o.value(QLatin1String("signed_name")));
    s.signed_at = str(o.value(QLatin1String("signed_at")));
    return s;
}

QJsonObject Signature::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("kind"), kind},
        {QLatin1String("signed_name"), jsonOrNull(signed_name)},
        {QLatin1String("signed_at"), jsonOrNull(signed_at)},
    };
}

Signature Signature::fromJson(const QJsonValue& value)
{
    return normSignature(value);
}
