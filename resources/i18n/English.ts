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
    <message>
      <source>OK</source>
      <translation>OK</translation>
    </message>
    <message>
      <source>Restart Failed.</source>
      <translation>The program could not start again. Please open it yourself.</translation>
    </message>
    <message>
      <source>Library Read Only %1.</source>
      <translation>Your library cannot be saved: the folder %1, or the library file in it, cannot be written (it is read-only, belongs to another user, or lies on a read-only disk). Your courses can be studied as they were stored, but nothing you change now is kept: progress, new licenses, downloads and settings. To keep them, close the program, make that folder and its files writable for you, and start it again.</translation>
    </message>
    <message>
      <source>Continue Read Only</source>
      <translation>Continue Without Saving</translation>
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
    <message>
      <source>Understand</source>
      <translation>Understand</translation>
    </message>
    <message>
      <source>Rate Computation.</source>
      <translation>Increasing the playback speed proportionally increases the processing load and in devices with a weak processor, it can cause an interruption in the playback.</translation>
    </message>
    <message>
      <source>Close</source>
      <translation>Close</translation>
    </message>
    <message>
      <source>Exam Active.</source>
      <translation>The exam is not over.</translation>
    </message>
  </context>
  <context>
    <name>WMain</name>
    <message>
      <source>Toggle Sidebar</source>
      <translation>Toggle Sidebar</translation>
    </message>
    <message>
      <source>Player</source>
      <translation>Player</translation>
    </message>
  </context>
  <context>
    <name>WFoot</name>
    <message>
      <source>Play/Pause</source>
      <translation>Play/Pause</translation>
    </message>
    <message>
      <source>Open Sidebar</source>
      <translation>Open Sidebar</translation>
    </message>
    <message>
      <source>Play</source>
      <translation>Play</translation>
    </message>
    <message>
      <source>Pause</source>
      <translation>Pause</translation>
    </message>
    <message>
      <source>Position</source>
      <translation>Position</translation>
    </message>
  </context>
  <context>
    <name>WGain</name>
    <message>
      <source>Mute/Unmute</source>
      <translation>Mute/Unmute</translation>
    </message>
    <message>
      <source>Volume</source>
      <translation>Volume</translation>
    </message>
  </context>
  <context>
    <name>MLoad</name>
    <message>
      <source>Network Help</source>
      <translation>Network Help</translation>
    </message>
  </context>
  <context>
    <name>WHead</name>
    <message>
      <source>Always on Top</source>
      <translation>Always on Top</translation>
    </message>
    <message>
      <source>Minimize</source>
      <translation>Minimize</translation>
    </message>
    <message>
      <source>Maximize</source>
      <translation>Maximize</translation>
    </message>
    <message>
      <source>Normalize</source>
      <translation>Normalize</translation>
    </message>
    <message>
      <source>Full Screen</source>
      <translation>Full Screen</translation>
    </message>
    <message>
      <source>Exit</source>
      <translation>Exit</translation>
    </message>
  </context>
  <context>
    <name>MError</name>
    <message>
      <source>Redownload</source>
      <translation>Redownload</translation>
    </message>
    <message>
      <source>Retry</source>
      <translation>Retry</translation>
    </message>
    <message>
      <source>Go to Exam</source>
      <translation>Go to Exam</translation>
    </message>
    <message>
      <source>Support</source>
      <translation>Package Support</translation>
    </message>
    <message>
      <source>Err Help</source>
      <translation>Error Help</translation>
    </message>
    <message>
      <source>Net Help</source>
      <translation>Network Error Help</translation>
    </message>
    <message>
      <source>App DL</source>
      <translation>Download New Version</translation>
    </message>
    <message>
      <source>App UpNew.</source>
      <translation>A new version of the app is available.</translation>
    </message>
    <message>
      <source>App Aduio %1.</source>
      <translation>Error%1 in playing audio.</translation>
    </message>
    <message>
      <source>App Exam.</source>
      <translation>You have not passed the prerequisite test for this part.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>Error %1 occured while openning the file.</translation>
    </message>
    <message>
      <source>File Read %1.</source>
      <translation>Error %1 occured while reading the file.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>Error %1 occured while writing the file.</translation>
    </message>
    <message>
      <source>File Space %1 &lt; %2.</source>
      <translation>Free up at least %2 MB of space on drive %1.</translation>
    </message>
    <message>
      <source>Lcn Offline %1.</source>
      <translation>Network Error%1 while updating. Altough you can use it offline but the data might be outdated.</translation>
    </message>
    <message>
      <source>App UpReq.</source>
      <translation>This version of the app is no longer supported, please download and instal the new version.</translation>
    </message>
    <message>
      <source>DL Unknown.</source>
      <translation>This file is not uploaded or removed from the server by the publisher.</translation>
    </message>
    <message>
      <source>DL UpReq.</source>
      <translation>This file requires a newer version of the app to be played.</translation>
    </message>
    <message>
      <source>DL Incomplete.</source>
      <translation>This file is not completely uploaded yet.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>It is not possible to access this article due to one of the reasons of not passing the prerequisite exam, not paying the installments or... Contact support for more information.</translation>
    </message>
    <message>
      <source>Unknown Error %1-%2.</source>
      <translation>Unknown error %1-%2 occured.</translation>
    </message>
    <message>
      <source>App Play %1.</source>
      <translation>Error %1 occured while playing the file.</translation>
    </message>
    <message>
      <source>Exam Damaged.</source>
      <translation>This exam cannot be taken: its description in the course is damaged. Contact support for help.</translation>
    </message>
    <message>
      <source>Not Course Medium.</source>
      <translation>This file is not a course file the app can play. Download it again; if the problem persists, contact support.</translation>
    </message>
    <message>
      <source>Engine Missing.</source>
      <translation>Playback cannot start: a part of the player is missing or damaged. Please install the player again.</translation>
    </message>
  </context>
  <context>
    <name>License</name>
    <message>
      <source>License Unreadable.</source>
      <translation>This file is not a course license.</translation>
    </message>
    <message>
      <source>License Invalid.</source>
      <translation>This course license is damaged or incomplete.</translation>
    </message>
    <message>
      <source>License Open %1.</source>
      <translation>The license file could not be opened: %1</translation>
    </message>
    <message>
      <source>License Store %1.</source>
      <translation>The course could not be added to the library: %1</translation>
    </message>
  </context>
  <context>
    <name>WPane</name>
    <message>
      <source>Back to Courses</source>
      <translation>Back to Courses</translation>
    </message>
  </context>
  <context>
    <name>WSPane</name>
    <message>
      <source>Close Search</source>
      <translation>Close Search</translation>
    </message>
    <message>
      <source>Search</source>
      <translation>Search</translation>
    </message>
  </context>
  <context>
    <name>WMedia</name>
    <message>
      <source>Add to Download List</source>
      <translation>Add to Download List</translation>
    </message>
    <message>
      <source>Delete File</source>
      <translation>Delete File</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Delete %1 File?</source>
      <translation>Are you sure you want to delete %1 files?</translation>
    </message>
  </context>
  <context>
    <name>SCourses</name>
    <message>
      <source>Courses List</source>
      <translation>Courses List</translation>
    </message>
    <message>
      <source>Scheduled Downloads</source>
      <translation>Scheduled Downloads</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>Settings</translation>
    </message>
    <message>
      <source>Add Course</source>
      <translation>Add Course</translation>
    </message>
  </context>
  <context>
    <name>WCourse</name>
    <message>
      <source>Support Page</source>
      <translation>Package Support Page</translation>
    </message>
    <message>
      <source>Download Page</source>
      <translation>Download Page</translation>
    </message>
    <message>
      <source>Show Storage Location</source>
      <translation>Show Storage Location</translation>
    </message>
    <message>
      <source>Change Storage Location</source>
      <translation>Change Storage Location</translation>
    </message>
    <message>
      <source>Delete Files</source>
      <translation>Delete Files</translation>
    </message>
    <message>
      <source>Delete Course</source>
      <translation>Delete Course</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Copy</source>
      <translation>Copy</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>OK</translation>
    </message>
    <message>
      <source>Choose New Location</source>
      <translation>Choose New Location</translation>
    </message>
    <message>
      <source>Delete %1 Course?</source>
      <translation>Deleting the course will not delete its files. Are you sure you want to delete %1?</translation>
    </message>
    <message>
      <source>Delete Refused %1.</source>
      <translation>The folder %1 is not a full path, so the course's files in it cannot be found and were not deleted.</translation>
    </message>
    <message>
      <source>Delete %1 Files In %2?</source>
      <translation>Are you sure you want to delete the files of %1 from the folder %2? Other files in that folder are kept.</translation>
    </message>
  </context>
  <context>
    <name>WSide</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>Scheduled Downloads</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>Settings</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>OK</translation>
    </message>
    <message>
      <source>Import Later.</source>
      <translation>The courses were added to your library. They will appear in the course list when you close the open course.</translation>
    </message>
  </context>
  <context>
    <name>SImport</name>
    <message>
      <source>Scheduled Downloads</source>
      <translation>Scheduled Downloads</translation>
    </message>
    <message>
      <source>Settings</source>
      <translation>Settings</translation>
    </message>
    <message>
      <source>Add Courses</source>
      <translation>Add Courses</translation>
    </message>
    <message>
      <source>Library Empty.</source>
      <translation>Your library has no courses yet.</translation>
    </message>
    <message>
      <source>Import Intro.</source>
      <translation>Courses come with a license file from their publisher. Open the file to add its courses to your library.</translation>
    </message>
    <message>
      <source>Open License File</source>
      <translation>Open License File</translation>
    </message>
    <message>
      <source>Drop Hint.</source>
      <translation>You can also drop a license file onto this window.</translation>
    </message>
    <message>
      <source>Open License</source>
      <translation>Open a Course License</translation>
    </message>
    <message>
      <source>License Files</source>
      <translation>Course licenses</translation>
    </message>
    <message>
      <source>All Files</source>
      <translation>All files</translation>
    </message>
  </context>
  <context>
    <name>Downloader</name>
    <message>
      <source>Error %1 while downloading from %2</source>
      <translation>Error %1 while downloading from %2</translation>
    </message>
  </context>
  <context>
    <name>SDownloads</name>
    <message>
      <source>Download List</source>
      <translation>Download List</translation>
    </message>
    <message>
      <source>Reset Errors</source>
      <translation>Reset Errors</translation>
    </message>
    <message>
      <source>Pause/Download</source>
      <translation>Pause/Download</translation>
    </message>
    <message>
      <source>Downloads Help</source>
      <translation>Download Help</translation>
    </message>
    <message>
      <source>Downloads Off.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;Scheduled download is disabled.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;To activate the scheduled download, set the start and end time of the download in the program settings.&lt;/div&gt;</translation>
    </message>
    <message>
      <source>Downloads Empty.</source>
      <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;No file has been added to the download list.&lt;/b&gt;&lt;/div&gt;&lt;br/&gt;&lt;div&gt;To add a file to the download list, right-click on it and select Add to Download List.&lt;/div&gt;</translation>
    </message>
  </context>
  <context>
    <name>WDownload</name>
    <message>
      <source>File Space.</source>
      <translation>There was not enough disk space to save the file.</translation>
    </message>
    <message>
      <source>File Open %1.</source>
      <translation>Error %1 occurred while opening the file.</translation>
    </message>
    <message>
      <source>File Write %1.</source>
      <translation>Error %1 occurred while writing the file.</translation>
    </message>
    <message>
      <source>DL Limited.</source>
      <translation>It is not possible to access this article due to one of the reasons of not passing the prerequisite exam, not paying the installments or... Contact support for more information.</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>Download Delete</translation>
    </message>
  </context>
  <context>
    <name>MExam</name>
    <message>
      <source>Start Exam</source>
      <translation>Start exam</translation>
    </message>
    <message>
      <source>End Exam</source>
      <translation>End exam</translation>
    </message>
    <message>
      <source>Exam Server Error.</source>
      <translation>› Could not connect to the server.</translation>
    </message>
    <message>
      <source>Exam Time Over.</source>
      <translation>› The exam time is over.</translation>
    </message>
    <message>
      <source>Exam Passed %1 %2.</source>
      <translation>› %1 of %2 questions answered correctly; the pass mark was reached.</translation>
    </message>
    <message>
      <source>Exam Failed %1 %2.</source>
      <translation>› %1 of %2 questions answered correctly; the pass mark was not reached.</translation>
    </message>
    <message>
      <source>Exam Retake After %1</source>
      <translation>› You can take the exam again in: %1</translation>
    </message>
    <message>
      <source>Exam Is Passed</source>
      <translation>Passed</translation>
    </message>
    <message>
      <source>Exam Is Prerequisite</source>
      <translation>Required for the parts that follow</translation>
    </message>
    <message>
      <source>Exam Pass Mark %1</source>
      <translation>Pass mark: %1%</translation>
    </message>
    <message>
      <source>Exam Retake %1</source>
      <translation>Retake: after %1</translation>
    </message>
    <message numerus="yes">
      <source>Exam Length %n</source>
      <translation>
        <numerusform>Time limit: %n min</numerusform>
        <numerusform>Time limit: %n min</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Minutes %n</source>
      <translation>
        <numerusform>%n min</numerusform>
        <numerusform>%n min</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Hours %n</source>
      <translation>
        <numerusform>%n h</numerusform>
        <numerusform>%n h</numerusform>
      </translation>
    </message>
    <message numerus="yes">
      <source>Exam Days %n</source>
      <translation>
        <numerusform>%n d</numerusform>
        <numerusform>%n d</numerusform>
      </translation>
    </message>
  </context>
  <context>
    <name>SSettings</name>
    <message>
      <source>Settings</source>
      <translation>Settings</translation>
    </message>
    <message>
      <source>Settings Help</source>
      <translation>Settings Help</translation>
    </message>
    <message>
      <source>General Settings</source>
      <translation>General Settings</translation>
    </message>
    <message>
      <source>Language</source>
      <translation>Language</translation>
    </message>
    <message>
      <source>Continue Playback</source>
      <translation>Continue Playback On Video Start</translation>
    </message>
    <message>
      <source>Pause on Focus Lost</source>
      <translation>Pause and Resume on Window Focus</translation>
    </message>
    <message>
      <source>Night Download</source>
      <translation>Night Download</translation>
    </message>
    <message>
      <source>From</source>
      <translation>From</translation>
    </message>
    <message>
      <source>Till</source>
      <translation>Till</translation>
    </message>
    <message>
      <source>Dl Warn.</source>
      <translation>Application must be open during this period.</translation>
    </message>
    <message>
      <source>Network Settings</source>
      <translation>Network Settings</translation>
    </message>
    <message>
      <source>Buffer</source>
      <translation>Buffer</translation>
    </message>
    <message>
      <source>Download Low Complexity File</source>
      <translation>Download Low Complexity File</translation>
    </message>
    <message>
      <source>Video Settings</source>
      <translation>Video Settings</translation>
    </message>
    <message>
      <source>Render Video Using GPU</source>
      <translation>Render Video Using GPU</translation>
    </message>
    <message>
      <source>High</source>
      <translation>High</translation>
    </message>
    <message>
      <source>Medium</source>
      <translation>Medium</translation>
    </message>
    <message>
      <source>Low</source>
      <translation>Low</translation>
    </message>
    <message>
      <source>Quality</source>
      <translation>Quality</translation>
    </message>
    <message>
      <source>Audio Settings</source>
      <translation>Audio Settings</translation>
    </message>
    <message>
      <source>Device</source>
      <translation>Output</translation>
    </message>
    <message>
      <source>Sample Type</source>
      <translation>Sample Type</translation>
    </message>
    <message>
      <source>Sample Rate</source>
      <translation>Sample Rate</translation>
    </message>
    <message>
      <source>Mono Audio</source>
      <translation>Mono Audio</translation>
    </message>
    <message>
      <source>Amplify Audio</source>
      <translation>Amplify Audio</translation>
    </message>
    <message>
      <source>Reset Database</source>
      <translation>Reset Application Database</translation>
    </message>
    <message>
      <source>Later</source>
      <translation>Later</translation>
    </message>
    <message>
      <source>Restart</source>
      <translation>Restart</translation>
    </message>
    <message>
      <source>Language Change Restart.</source>
      <translation>Language Change Restart.</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Reset Database?</source>
      <translation>Resetting starts the program with an empty library: the registered courses leave the list and their files stay on the disk. The current library is not deleted: it is kept aside in the program's data folder, beside the last ones reset. Are you sure you want to reset the program?</translation>
    </message>
  </context>
  <context>
    <name>WRate</name>
    <message>
      <source>Playback Speed</source>
      <translation>Playback Speed</translation>
    </message>
  </context>
  <context>
    <name>QGuiApplication</name>
    <message>
      <source>QT_LAYOUT_DIRECTION</source>
      <translation>LTR</translation>
    </message>
  </context>
</TS>
