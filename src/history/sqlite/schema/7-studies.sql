-- Studies. A run may belong to a participant, in a session of theirs, taken through
-- a protocol in a group (none of it for a person training alone, nor for the runs
-- kept before); what the protocol asked of the participant (age, sex, ...) is kept
-- with the run it was asked in, and each rating taken in it in a table of its own.
ALTER TABLE session ADD COLUMN participant TEXT;
ALTER TABLE session ADD COLUMN label TEXT;
ALTER TABLE session ADD COLUMN protocol TEXT;
ALTER TABLE session ADD COLUMN participant_group INTEGER;
ALTER TABLE session ADD COLUMN ended_early INTEGER NOT NULL DEFAULT 0;
CREATE INDEX session_by_participant ON session (participant, label);
CREATE TABLE participant_value (
  session INTEGER NOT NULL REFERENCES session (id),
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  description TEXT,
  PRIMARY KEY (session, name));
CREATE TABLE rating (
  id INTEGER PRIMARY KEY,
  session INTEGER NOT NULL REFERENCES session (id),
  utc_ms INTEGER NOT NULL,
  utc_offset_min INTEGER NOT NULL,
  name TEXT NOT NULL,
  scale TEXT NOT NULL,
  value INTEGER NOT NULL,
  rt_ms INTEGER);
CREATE INDEX rating_by_session ON rating (session);
