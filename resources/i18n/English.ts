<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
  <context>
    <name>Main</name>
    <message>
      <source>direction</source>
      <translation>ltr</translation>
    </message>
    <message>
      <source>DbErr.</source>
      <translation>The program's database could not be opened.</translation>
    </message>
    <message>
      <source>Close APP</source>
      <translation>Close the Program</translation>
    </message>
  </context>
  <context>
    <name>Win</name>
    <message>
      <source>Reset APP</source>
      <translation>Reset the Program</translation>
    </message>
    <message>
      <source>DB %1 Error.</source>
      <translation>An error %1 occurred while accessing the database. Resetting the program empties the library; course files stay on the disk.</translation>
    </message>
  </context>
</TS>
