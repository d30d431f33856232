-- Marivel 4 database: every table the administrator console reads or writes.
-- Run into an empty database (utf8mb4). One statement per ';' at a line end.
-- Every column has a default, so partial INSERT ... SET statements work under
-- strict mode. Key columns are NOT NULL; other columns accept NULL, which the
-- console reads as empty text.

-- ---------------------------------------------------------------- users and rights

CREATE TABLE users (
  UserID          INT NOT NULL DEFAULT 0,
  UserName        VARCHAR(255) NULL DEFAULT '',
  UserPassword    VARCHAR(64) NULL DEFAULT '',
  UserGroupID     INT NULL DEFAULT 0,
  IsAdmin         CHAR(1) NULL DEFAULT 'N',
  UserCanCall     CHAR(1) NULL DEFAULT 'N',
  UserWatchAlarm  CHAR(1) NULL DEFAULT 'N',
  UserSendSMS     CHAR(1) NULL DEFAULT 'N',
  PRIMARY KEY (UserID),
  KEY UserName (UserName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE usergroups (
  UserGroupID    INT NOT NULL DEFAULT 0,
  UserGroupName  VARCHAR(255) NULL DEFAULT '',
  CarPriv        TINYINT UNSIGNED NULL DEFAULT 0,
  ObjectPriv     TINYINT UNSIGNED NULL DEFAULT 0,
  RoutePriv      TINYINT UNSIGNED NULL DEFAULT 0,
  ZonePriv       TINYINT UNSIGNED NULL DEFAULT 0,
  DrivePriv      TINYINT UNSIGNED NULL DEFAULT 0,
  TransPriv      TINYINT UNSIGNED NULL DEFAULT 0,
  PRIMARY KEY (UserGroupID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- LinkType is one letter; rows written by other programs may carry more.
CREATE TABLE usergrouplink (
  UserGroupID  INT NOT NULL DEFAULT 0,
  LinkType     VARCHAR(8) NOT NULL DEFAULT '',
  LinkID       INT NOT NULL DEFAULT 0,
  KEY UserGroup (UserGroupID, LinkType, LinkID),
  KEY Link (LinkID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- One row per run of a client program (log-in and log-out on the client clock).
CREATE TABLE userevents (
  UserID           INT NOT NULL DEFAULT 0,
  ConnectionID     INT NOT NULL DEFAULT 0,
  UserLogin        DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UserLogout       DATETIME NULL DEFAULT NULL,
  UserApplication  VARCHAR(1000) NULL DEFAULT '',
  UserHost         VARCHAR(320) NULL DEFAULT '',
  KEY UserLogin (UserLogin),
  KEY Connection (ConnectionID),
  KEY User (UserID, UserLogin)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- groups

-- DBType: C vehicles, O objects, R routes, A zones, D drivers, T transmitters.
CREATE TABLE dbgroups (
  DBGroupID     INT NOT NULL DEFAULT 0,
  DBType        CHAR(1) NOT NULL DEFAULT '',
  DBGroupName   VARCHAR(150) NULL DEFAULT '',
  ParentID      INT NULL DEFAULT 0,
  DBGroupIn     CHAR(1) NULL DEFAULT 'N',
  DBGroupOut    CHAR(1) NULL DEFAULT 'N',
  DBGroupColor  INT NULL DEFAULT 16777215,
  PRIMARY KEY (DBGroupID),
  KEY TypeName (DBType, DBGroupName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- vehicles and types

CREATE TABLE cars (
  CarID             INT NOT NULL DEFAULT 0,
  CarName           VARCHAR(255) NULL DEFAULT '',
  CarDescription    TEXT NULL DEFAULT '',
  CarLink           VARCHAR(1000) NULL DEFAULT '',
  CarGroupID        INT NULL DEFAULT 0,
  CarTypeID         INT NULL DEFAULT 0,
  CarIconID         INT NULL DEFAULT 0,
  CarColor          INT NULL DEFAULT 16777215,
  CarDataPhone      VARCHAR(64) NULL DEFAULT '',
  CarVoicePhone     VARCHAR(64) NULL DEFAULT '',
  CarIMEI           VARCHAR(64) NULL DEFAULT '',
  CarDeviceVersion  TINYINT UNSIGNED NULL DEFAULT 3,
  -- Written with the workstation's decimal separator ("7,5"), read with StrToFloatAny:
  -- kept as text, a numeric column would reject or truncate it under strict mode.
  CarSpend          VARCHAR(32) NULL DEFAULT '1',
  CarPIN            VARCHAR(16) NULL DEFAULT '',
  CarUsePIN         CHAR(1) NULL DEFAULT 'N',
  CarAUX            CHAR(1) NULL DEFAULT 'N',
  CarActive         CHAR(1) NULL DEFAULT 'N',
  CarScheduled      CHAR(1) NULL DEFAULT 'N',
  Button            BIGINT NULL DEFAULT 0,
  CarAlarm1         TINYINT UNSIGNED NULL DEFAULT 0,
  CarAlarm2         TINYINT UNSIGNED NULL DEFAULT 0,
  CarAlarm3         TINYINT UNSIGNED NULL DEFAULT 0,
  CarAlarm4         TINYINT UNSIGNED NULL DEFAULT 0,
  CarAlarm5         TINYINT UNSIGNED NULL DEFAULT 0,
  -- The unit's 256-byte configuration record.
  CarConfig         BLOB NULL DEFAULT '',
  CarChanged        CHAR(1) NULL DEFAULT 'N',
  MCC               SMALLINT UNSIGNED NULL DEFAULT 0,
  MNC               SMALLINT UNSIGNED NULL DEFAULT 0,
  PRIMARY KEY (CarID),
  KEY CarName (CarName),
  KEY CarIMEI (CarIMEI),
  KEY CarGroup (CarGroupID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- SensorType: T temperature, A analogue input.
CREATE TABLE carsensors (
  CarID        INT NOT NULL DEFAULT 0,
  SensorID     TINYINT UNSIGNED NULL DEFAULT 0,
  SensorPlace  TINYINT UNSIGNED NULL DEFAULT 1,
  SensorName   VARCHAR(255) NULL DEFAULT '',
  SensorType   CHAR(1) NULL DEFAULT 'T',
  KEY CarID (CarID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE cartypes (
  CarTypeID      INT NOT NULL DEFAULT 0,
  CarTypeName    VARCHAR(255) NULL DEFAULT '',
  CarImageID     INT NULL DEFAULT 0,
  TempSensors    TINYINT UNSIGNED NULL DEFAULT 0,
  MinTemp        INT NULL DEFAULT 0,
  MaxTemp        INT NULL DEFAULT 0,
  MaxSpeed       INT NULL DEFAULT 0,
  MaxRPM         INT NULL DEFAULT 0,
  Umin           DOUBLE NULL DEFAULT 11,
  Umax           DOUBLE NULL DEFAULT 16,
  -- Accepted position window; the defaults accept every position.
  MinX           DOUBLE NULL DEFAULT -360,
  MaxX           DOUBLE NULL DEFAULT 360,
  MinY           DOUBLE NULL DEFAULT -180,
  MaxY           DOUBLE NULL DEFAULT 180,
  Tavrin         VARCHAR(32) NULL DEFAULT '',
  TavrinMask     TINYINT UNSIGNED NULL DEFAULT 0,
  CarPassTypeID  INT NULL DEFAULT 0,
  CarCapacity    DOUBLE NULL DEFAULT 0,
  CarVolume      DOUBLE NULL DEFAULT 0,
  AxelCount      INT NULL DEFAULT 0,
  FuelA          DOUBLE NULL DEFAULT 0,
  FuelB          DOUBLE NULL DEFAULT 0,
  FuelC          DOUBLE NULL DEFAULT 0,
  FuelD          DOUBLE NULL DEFAULT 0,
  FuelSize       INT NULL DEFAULT 0,
  PRIMARY KEY (CarTypeID),
  KEY CarTypeName (CarTypeName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Bits 0-15 configuration, 16-30 kind, 31 the "Add." flag.
CREATE TABLE carinputs (
  CarTypeID       INT NOT NULL DEFAULT 0,
  CarInputID      TINYINT UNSIGNED NOT NULL DEFAULT 0,
  CarInputConfig  INT UNSIGNED NULL DEFAULT 0,
  KEY CarType (CarTypeID, CarInputID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE caroutputs (
  CarTypeID      INT NOT NULL DEFAULT 0,
  CarOutputID    TINYINT UNSIGNED NOT NULL DEFAULT 0,
  CarOutputDesc  VARCHAR(255) NULL DEFAULT '',
  KEY CarType (CarTypeID, CarOutputID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Curve A*x^3 + B*x^2 + C*x + D of analogue input AnalogIndex (0..6).
CREATE TABLE cartypesanalog (
  CarTypeID    INT NOT NULL DEFAULT 0,
  AnalogIndex  TINYINT UNSIGNED NOT NULL DEFAULT 0,
  AnalogA      DOUBLE NULL DEFAULT 0,
  AnalogB      DOUBLE NULL DEFAULT 0,
  AnalogC      DOUBLE NULL DEFAULT 0,
  AnalogD      DOUBLE NULL DEFAULT 0,
  AnalogSize   INT NULL DEFAULT 0,
  AnalogType   TINYINT UNSIGNED NULL DEFAULT 0,
  KEY CarType (CarTypeID, AnalogIndex)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE cartypesweight (
  CarTypeID   INT NOT NULL DEFAULT 0,
  WeightFrom  INT NULL DEFAULT 0,
  WeightTill  INT NULL DEFAULT 0,
  WeightName  VARCHAR(255) NULL DEFAULT '',
  CargoKoef   DOUBLE NULL DEFAULT 0,
  KEY CarType (CarTypeID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE carpasstype (
  CarPassTypeID  INT NOT NULL DEFAULT 0,
  CarPassName    VARCHAR(255) NULL DEFAULT '',
  CarPassDesc    VARCHAR(1000) NULL DEFAULT '',
  PRIMARY KEY (CarPassTypeID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- drivers

CREATE TABLE drivers (
  DriverID       INT NOT NULL DEFAULT 0,
  DriverName     VARCHAR(255) NULL DEFAULT '',
  DriverDesc     TEXT NULL DEFAULT '',
  AUXCode        VARCHAR(64) NULL DEFAULT '',
  DriverPIN      VARCHAR(32) NULL DEFAULT '',
  DriverGroupID  INT NULL DEFAULT 0,
  WorkPlaceID    INT NULL DEFAULT 0,
  -- iButton key, a signed 64-bit number; 0 = none.
  Button         BIGINT NULL DEFAULT 0,
  DriverActive   CHAR(1) NULL DEFAULT 'N',
  DriverChanged  CHAR(1) NULL DEFAULT 'N',
  -- JPEG photograph, empty = none.
  DriverImage    MEDIUMBLOB NULL DEFAULT '',
  PRIMARY KEY (DriverID),
  KEY Button (Button),
  KEY DriverName (DriverName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE driverworkplace (
  WorkPlaceID    INT NOT NULL DEFAULT 0,
  WorkPlaceName  VARCHAR(255) NULL DEFAULT '',
  PRIMARY KEY (WorkPlaceID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- A driver's key read on a vehicle: ButtonLogin Y log-in, N log-out. No row ID:
-- identical rows may exist and are addressed together.
CREATE TABLE button (
  CarID        INT NOT NULL DEFAULT 0,
  ButtonTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  Button       BIGINT NOT NULL DEFAULT 0,
  ButtonLogin  CHAR(1) NULL DEFAULT 'N',
  KEY CarButton (CarID, Button, ButtonTime),
  KEY ButtonTime (ButtonTime),
  KEY Button (Button)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- queues towards vehicles

-- A row is identified by CarID, FileStart, WareHouseID and TransactionID.
-- WareHouseID: 0x4000 route, 0x8000 firmware, 0x8100 configuration,
-- 0x8200 boot-loader, 0x8300 zone. FileSend stays NULL while the row is pending.
CREATE TABLE carfiles (
  CarID            INT NOT NULL DEFAULT 0,
  FileStart        DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FileSend         DATETIME NULL DEFAULT NULL,
  FileSendRec      CHAR(1) NOT NULL DEFAULT 'S',
  IsFileSent       CHAR(1) NOT NULL DEFAULT 'N',
  WareHouseID      INT NOT NULL DEFAULT 0,
  FileSize         INT NULL DEFAULT 0,
  TransactionID    INT NOT NULL DEFAULT 0,
  FileBody         LONGBLOB NULL DEFAULT '',
  FileDescription  TEXT NULL DEFAULT '',
  UserID           INT NULL DEFAULT 0,
  CarrierType      CHAR(1) NULL DEFAULT 'N',
  KEY Pending (CarID, IsFileSent, FileSendRec, FileStart),
  KEY RowKey (CarID, FileStart, WareHouseID, TransactionID),
  KEY FileStart (FileStart),
  KEY FileSend (FileSend)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- CommandID 0xD2 set output, 0xD8 sleep. CommandSend stays NULL while pending.
CREATE TABLE carcommands (
  CarID          INT NOT NULL DEFAULT 0,
  CommandStart   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  CommandSend    DATETIME NULL DEFAULT NULL,
  CommandID      TINYINT UNSIGNED NULL DEFAULT 0,
  CommandBody    BLOB NULL DEFAULT '',
  IsCommandSent  CHAR(1) NULL DEFAULT 'N',
  ResponseBody   BLOB NULL DEFAULT '',
  CarrierType    CHAR(1) NULL DEFAULT 'N',
  UserID         INT NULL DEFAULT 0,
  KEY CarStart (CarID, CommandStart),
  KEY CommandStart (CommandStart),
  KEY CommandSend (CommandSend)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- communication server

-- One row per running console. ResponseID: 0 idle, 65535 request pending,
-- anything else an answer waiting to be read.
CREATE TABLE systemcall (
  ConnectionID     INT NOT NULL DEFAULT 0,
  ConnectionStart  DATETIME NULL DEFAULT CURRENT_TIMESTAMP,
  OperationTime    DATETIME NULL DEFAULT NULL,
  OperationID      INT NULL DEFAULT 0,
  OperationParams  VARCHAR(1000) NULL DEFAULT '',
  UserID           INT NULL DEFAULT 0,
  ResponseID       INT NULL DEFAULT 0,
  ResponseParams   VARCHAR(1000) NULL DEFAULT '',
  ResponseLine     INT NULL DEFAULT 0,
  ResponseTime     DATETIME NULL DEFAULT NULL,
  PRIMARY KEY (ConnectionID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Live connection threads of the communication server.
CREATE TABLE systemgprs (
  ThreadID      INT NOT NULL DEFAULT 0,
  CarID         INT NOT NULL DEFAULT 0,
  UserID        INT NULL DEFAULT 0,
  CarStatus     INT NULL DEFAULT 0,
  ThreadFrom    DATETIME NULL DEFAULT CURRENT_TIMESTAMP,
  Downloaded    BIGINT NULL DEFAULT 0,
  Uploaded      BIGINT NULL DEFAULT 0,
  ThreadIP      VARCHAR(64) NULL DEFAULT '',
  ThreadPort    VARCHAR(16) NULL DEFAULT '',
  ForceToClose  CHAR(1) NULL DEFAULT 'N',
  KEY Thread (ThreadID, CarID),
  KEY CarID (CarID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- logs and measurements

-- EventType: F file transfer, O on-line, S scheduled, N system, G GPRS transfer.
-- EventResult 0 success, 224..245 coded failures. Voltages in volts.
CREATE TABLE carevents (
  CarID             INT NOT NULL DEFAULT 0,
  EventType         CHAR(1) NULL DEFAULT '',
  EventStartTime    DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  EventStartLine    DATETIME NULL DEFAULT NULL,
  EventEndTime      DATETIME NULL DEFAULT NULL,
  Downloaded        BIGINT NULL DEFAULT 0,
  Uploaded          BIGINT NULL DEFAULT 0,
  EventResult       INT NULL DEFAULT 0,
  EventDescription  VARCHAR(1000) NULL DEFAULT '',
  UserID            INT NULL DEFAULT 0,
  LineID            INT NULL DEFAULT 0,
  Ugt               DOUBLE NULL DEFAULT 0,
  Upt               DOUBLE NULL DEFAULT 0,
  Ug5               DOUBLE NULL DEFAULT 0,
  Up5               DOUBLE NULL DEFAULT 0,
  Motor             CHAR(1) NULL DEFAULT 'N',
  -- Binary status snapshot of the unit (49 bytes and more).
  Status            BLOB NULL DEFAULT '',
  KEY CarStart (CarID, EventStartTime),
  KEY EventStartTime (EventStartTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Positions; X longitude, Y latitude, 500 = no valid fix; MoveSpeed in tenths.
CREATE TABLE move (
  CarID      INT NOT NULL DEFAULT 0,
  MoveTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MoveX      DOUBLE NULL DEFAULT 0,
  MoveY      DOUBLE NULL DEFAULT 0,
  MoveSpeed  INT NULL DEFAULT 0,
  PRIMARY KEY (CarID, MoveTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Engine records: MotorValue 1 = on, 0 or less = off.
CREATE TABLE motor (
  CarID       INT NOT NULL DEFAULT 0,
  MotorTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MotorValue  TINYINT NULL DEFAULT 0,
  MoveX       DOUBLE NULL DEFAULT 0,
  MoveY       DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, MotorTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- zones and alarm rules

CREATE TABLE zones (
  ZoneID       INT NOT NULL DEFAULT 0,
  ZoneGroupID  INT NULL DEFAULT 0,
  ZoneName     VARCHAR(255) NULL DEFAULT '',
  ZoneColor    INT NULL DEFAULT 0,
  PRIMARY KEY (ZoneID),
  KEY ZoneGroup (ZoneGroupID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE zonepoints (
  ZoneID      INT NOT NULL DEFAULT 0,
  PointOrder  INT NOT NULL DEFAULT 0,
  PointX      DOUBLE NULL DEFAULT 0,
  PointY      DOUBLE NULL DEFAULT 0,
  PRIMARY KEY (ZoneID, PointOrder)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- AlarmGenType: I no identification, S long stop, N wrong night parking,
-- O leave zones, Z enter zones. Only the time of day of AlarmFrom/AlarmTill counts.
CREATE TABLE alarmgen (
  AlarmGenID          INT NOT NULL DEFAULT 0,
  Active              CHAR(1) NULL DEFAULT 'N',
  AlarmGenType        CHAR(1) NULL DEFAULT 'I',
  AlarmFrom           DATETIME NULL DEFAULT '2000-01-01 06:00:00',
  AlarmTill           DATETIME NULL DEFAULT '2000-01-01 19:00:00',
  AlarmStop           INT NULL DEFAULT 0,
  AlarmStopPeriod     CHAR(1) NULL DEFAULT '',
  AlarmStopOutZoneID  INT NULL DEFAULT 0,
  PRIMARY KEY (AlarmGenID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE alarmgencar (
  AlarmGenID  INT NOT NULL DEFAULT 0,
  CarID       INT NOT NULL DEFAULT 0,
  KEY AlarmGen (AlarmGenID),
  KEY CarID (CarID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE alarmgenzone (
  AlarmGenID  INT NOT NULL DEFAULT 0,
  ZoneID      INT NOT NULL DEFAULT 0,
  KEY AlarmGen (AlarmGenID),
  KEY ZoneID (ZoneID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- ---------------------------------------------------------------- other per-vehicle tables
-- Filled and read by the communication server and the other client programs;
-- the console only removes a deleted vehicle's rows from them.

CREATE TABLE ad (
  CarID    INT NOT NULL DEFAULT 0,
  ADTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  ADIndex  TINYINT UNSIGNED NULL DEFAULT 0,
  ADValue  INT NULL DEFAULT 0,
  KEY CarTime (CarID, ADTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE alarms (
  CarID        INT NOT NULL DEFAULT 0,
  AlarmTime    DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  AlarmID      INT NULL DEFAULT 0,
  AlarmX       DOUBLE NULL DEFAULT 0,
  AlarmY       DOUBLE NULL DEFAULT 0,
  AlarmSolved  CHAR(1) NULL DEFAULT 'N',
  KEY CarTime (CarID, AlarmTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE carbus (
  CarID     INT NOT NULL DEFAULT 0,
  BusTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  BusID     INT NULL DEFAULT 0,
  BusValue  BIGINT NULL DEFAULT 0,
  KEY CarTime (CarID, BusTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE carmt (
  CarID    INT NOT NULL DEFAULT 0,
  MTTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MTType   INT NULL DEFAULT 0,
  MTValue  INT NULL DEFAULT 0,
  KEY CarTime (CarID, MTTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE drivetroskovi (
  CarID        INT NOT NULL DEFAULT 0,
  TrosakTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  TrosakName   VARCHAR(255) NULL DEFAULT '',
  TrosakValue  DOUBLE NULL DEFAULT 0,
  UserID       INT NULL DEFAULT 0,
  KEY CarTime (CarID, TrosakTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE errors (
  CarID      INT NOT NULL DEFAULT 0,
  ErrorTime  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  ErrorID    INT NULL DEFAULT 0,
  ErrorText  VARCHAR(1000) NULL DEFAULT '',
  KEY CarTime (CarID, ErrorTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE fuel (
  CarID      INT NOT NULL DEFAULT 0,
  FuelTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FuelValue  DOUBLE NULL DEFAULT 0,
  FuelX      DOUBLE NULL DEFAULT 0,
  FuelY      DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, FuelTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE messagecars (
  CarID        INT NOT NULL DEFAULT 0,
  MessageTime  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MessageText  VARCHAR(1000) NULL DEFAULT '',
  MessageRec   CHAR(1) NULL DEFAULT 'S',
  IsMessageSent CHAR(1) NULL DEFAULT 'N',
  UserID       INT NULL DEFAULT 0,
  KEY CarTime (CarID, MessageTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE mm (
  CarID    INT NOT NULL DEFAULT 0,
  MMTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MMValue  DOUBLE NULL DEFAULT 0,
  MMX      DOUBLE NULL DEFAULT 0,
  MMY      DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, MMTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE movebts (
  CarID     INT NOT NULL DEFAULT 0,
  MoveTime  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MCC       SMALLINT UNSIGNED NULL DEFAULT 0,
  MNC       SMALLINT UNSIGNED NULL DEFAULT 0,
  LAC       INT NULL DEFAULT 0,
  CellID    INT NULL DEFAULT 0,
  KEY CarTime (CarID, MoveTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE moveex (
  CarID      INT NOT NULL DEFAULT 0,
  MoveTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MoveAngle  SMALLINT NULL DEFAULT 0,
  MoveAlt    INT NULL DEFAULT 0,
  MoveSat    TINYINT UNSIGNED NULL DEFAULT 0,
  KEY CarTime (CarID, MoveTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE moverpm (
  CarID     INT NOT NULL DEFAULT 0,
  MoveTime  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  MoveRPM   INT NULL DEFAULT 0,
  KEY CarTime (CarID, MoveTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE pwr (
  CarID    INT NOT NULL DEFAULT 0,
  PwrTime  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  Ugt      DOUBLE NULL DEFAULT 0,
  Upt      DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, PwrTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE rfid (
  CarID     INT NOT NULL DEFAULT 0,
  RFIDTime  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  RFIDTag   BIGINT NULL DEFAULT 0,
  RFIDX     DOUBLE NULL DEFAULT 0,
  RFIDY     DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, RFIDTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE status (
  CarID        INT NOT NULL DEFAULT 0,
  StatusTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  StatusID     INT NULL DEFAULT 0,
  StatusValue  INT NULL DEFAULT 0,
  StatusX      DOUBLE NULL DEFAULT 0,
  StatusY      DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, StatusTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE temperature (
  CarID      INT NOT NULL DEFAULT 0,
  TempTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  SensorID   TINYINT UNSIGNED NULL DEFAULT 0,
  TempValue  DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, TempTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE useralarms (
  CarID      INT NOT NULL DEFAULT 0,
  UserID     INT NOT NULL DEFAULT 0,
  AlarmID    INT NULL DEFAULT 0,
  AlarmTime  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  AlarmSeen  CHAR(1) NULL DEFAULT 'N',
  KEY CarUser (CarID, UserID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE totalkm (
  CarID    INT NOT NULL DEFAULT 0,
  KmTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  TotalKm  DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, KmTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE totalhour (
  CarID      INT NOT NULL DEFAULT 0,
  HourTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  TotalHour  DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, HourTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE weight (
  CarID        INT NOT NULL DEFAULT 0,
  WeightTime   DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  WeightIndex  TINYINT UNSIGNED NULL DEFAULT 0,
  WeightValue  DOUBLE NULL DEFAULT 0,
  KEY CarTime (CarID, WeightTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
