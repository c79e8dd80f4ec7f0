<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ckb">
  <context>
    <name>Main</name>
    <message>
      <source>direction</source>
      <translation>rtl</translation>
    </message>
    <message>
      <source>DbErr.</source>
      <translation>داتابەیسی بەرنامەکە نەکرایەوە.</translation>
    </message>
    <message>
      <source>Close APP</source>
      <translation>داخستنی بەرنامەکە</translation>
    </message>
  </context>
  <context>
    <name>Win</name>
    <message>
      <source>Reset APP</source>
      <translation>ڕێکخستنەوەی بەرنامەکە</translation>
    </message>
    <message>
      <source>DB %1 Error.</source>
      <translation>هەڵەی %1 ڕوویدا لە کاتی بەکارهێنانی داتابەیسەکە. ڕێکخستنەوەی بەرنامەکە کتێبخانەکە بەتاڵ دەکاتەوە و فایلەکانی خولەکان لەسەر دیسکەکە دەمێننەوە.</translation>
    </message>
  </context>
</TS>
